#pragma once
// Closing a window as a window manager's close button does: the client is sent
// WM_DELETE_WINDOW and decides for itself. Or taking it away as another program can: the
// window destroyed under its client, or the client's connection cut by the server. Apart,
// because Xlib's macros clash with other headers.
#include <string>

namespace psr::e2e {

bool ask_window_to_close(const std::string& display, unsigned long window_id);
bool destroy_window(const std::string& display, unsigned long window_id);
// Has the server close the connection of the client that made the window (xkill's way).
bool cut_window_client(const std::string& display, unsigned long window_id);

}  // namespace psr::e2e
