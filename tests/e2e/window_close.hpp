#pragma once
// Closing a window as a window manager's close button does: the client is sent
// WM_DELETE_WINDOW and decides for itself. Apart, because Xlib's macros clash with other
// headers.
#include <string>

namespace psr::e2e {

bool ask_window_to_close(const std::string& display, unsigned long window_id);

}  // namespace psr::e2e
