// TEMPORARY: placeholders so the tree links while the pieces are written.
// Whoever implements a function deletes its placeholder here. This file must
// be gone before anything is called done.
#include "app/MainWindow.h"
#include "platform/Dialogs.h"
#include "files/TextLines.h"
#include "search/NumberScan.h"
#include "search/PageText.h"

#include <QCloseEvent>
#include <QWidget>


