#pragma once

#include <functional>

class QWidget;

// Runs action on the next modal dialog as soon as it shows, from inside its event loop, so
// that a test can drive a dialog that blocks in exec(). A dialog still open after a few
// seconds is rejected, so a test that forgets to close it fails instead of hanging.
void whenModal(const std::function<void(QWidget *)> &action);
