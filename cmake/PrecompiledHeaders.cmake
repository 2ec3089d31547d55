# Precompiled headers: the Qt, standard library and GoogleTest headers that most sources include
# are parsed once per kind of target instead of once per source file. Targets of one kind have
# the same compile flags and definitions, so the first target of a kind makes the header and the
# others reuse it (a target with other flags would have GCC ignore it with a warning,
# -Winvalid-pch, and parse the headers itself).
set(_vantorel_pch_core
  <algorithm> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
  <QObject> <QPointer> <QRegularExpression> <QString> <QStringList> <QTimer> <QUrl>)
set(_vantorel_pch_widgets
  <QApplication> <QCheckBox> <QLabel> <QLineEdit> <QPainter> <QPushButton> <QWidget>)
set(_vantorel_pch_test <gtest/gtest.h> <QTemporaryDir> <QTest>)

set(VANTOREL_PCH_core ${_vantorel_pch_core})
set(VANTOREL_PCH_service ${_vantorel_pch_core})
set(VANTOREL_PCH_gui ${_vantorel_pch_core} ${_vantorel_pch_widgets})
set(VANTOREL_PCH_test ${_vantorel_pch_core} ${_vantorel_pch_test})
set(VANTOREL_PCH_guitest ${_vantorel_pch_core} ${_vantorel_pch_widgets} ${_vantorel_pch_test})

# vantorel_precompile(<target> core|service|gui|test|guitest)
#   core: the core library; service: the local service (without Qt's Gui module); gui: the window
#   library; test: a test program without widgets; guitest: a test program of windows.
function(vantorel_precompile target kind)
  if(NOT DEFINED VANTOREL_PCH_${kind})
    message(FATAL_ERROR "vantorel_precompile: no kind ${kind}")
  endif()
  get_property(owner GLOBAL PROPERTY VANTOREL_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${VANTOREL_PCH_${kind}})
    set_property(GLOBAL PROPERTY VANTOREL_PCH_OWNER_${kind} ${target})
  endif()
endfunction()
