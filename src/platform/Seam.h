#pragma once

// Instance() and SetInstance() of a seam interface (message boxes, the clock, the browser,
// ...): the implementation installed last (not owned), else the production one that the
// interface's own static Default() gives. A test installs a fake and takes it out again
// with SetInstance(nullptr).
template <class Interface> class Seam {
  public:
    static Interface& Instance()
    {
        Interface* installed = Installed();
        return installed ? *installed : Interface::Default();
    }
    static void SetInstance(Interface* implementation) { Installed() = implementation; }

  protected:
    Seam() = default;
    ~Seam() = default;

  private:
    static Interface*& Installed()
    {
        static Interface* installed = nullptr;
        return installed;
    }
};
