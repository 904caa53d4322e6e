#pragma once
// SDL's process-wide settings for this program: its hints and its log. SDL's hints are not
// safe to change on one thread while another reads them, so each setting is written only
// when it differs: the first user of SDL sets them on its own thread, and a later one on
// another thread (the audio output's, beside the window) then only reads them.
namespace psr {

// SDL must have been loaded (SdlLibrary::load).
void apply_sdl_settings();

}  // namespace psr
