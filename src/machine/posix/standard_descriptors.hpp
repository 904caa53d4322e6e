#pragma once
// Standard input, output and error, present whatever the process was started with.
//
// A program started with one of them closed (`psr 2>&-`) would otherwise have its next
// descriptor opened take that number, and whatever later writes to, reads from or
// redirects the standard descriptor would hit that one instead. Called first thing in
// main(), before anything opens a descriptor.
namespace psr::posix {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (read-only for 0,
// write-only for the others). False when one could not be opened.
bool open_missing_standard_descriptors() noexcept;

// Whether `fd` is open for reading (read-only or read-write), or for writing. A terminal
// given as standard input opened only for writing (`psr 0>/dev/tty`) is a terminal all
// the same, and reading it fails as a hang-up would.
bool open_for_reading(int fd) noexcept;
bool open_for_writing(int fd) noexcept;

}  // namespace psr::posix
