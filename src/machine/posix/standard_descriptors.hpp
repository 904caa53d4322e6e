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

}  // namespace psr::posix
