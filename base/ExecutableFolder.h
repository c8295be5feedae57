#pragma once
// The folder of the running executable, with or without a QCoreApplication
// (harvelo-cli has none): where the program finds the modules it loads.
#include <QString>

QString ExecutableFolder();
