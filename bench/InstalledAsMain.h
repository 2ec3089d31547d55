#pragma once

#include "orders/OrderDoubts.h"

// What src/main.cpp installs before the program's first window or call, for a benchmark: the
// program's own plans of changes (OrderDoubts::UsePlans) and the seams of its installation
// (CoreInstallation::Install for a benchmark without windows, AppInstallation::Install for one
// with). Made right after the application object, kept to the end of main.
//
//   QCoreApplication app(argc, argv);
//   const InstalledAsMain installed(&CoreInstallation::Install);
class InstalledAsMain {
  public:
    explicit InstalledAsMain(void (*install)())
    {
        OrderDoubts::UsePlans(&mPlans);
        install();
    }
    ~InstalledAsMain() { OrderDoubts::UsePlans(nullptr); }
    InstalledAsMain(const InstalledAsMain&) = delete;
    InstalledAsMain& operator=(const InstalledAsMain&) = delete;

  private:
    OrderDoubts::ProgramPlans mPlans;
};

// A benchmark's exit codes: 0 every target met, 1 a target missed, kBenchCouldNotRun when it could
// not measure at all (its service did not start, a change it times failed). The smoke run of
// every benchmark (bench/run-once) takes 0 and 1: a small size on a busy machine may miss a target.
constexpr int kBenchCouldNotRun = 2;
