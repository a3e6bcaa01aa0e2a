#pragma once
// The arguments every reader and writer takes, checked as the command line checks them:
// paths as the standard library takes them, load percentages of 0 and more.

#include <pybind11/pybind11.h>

#include <string>

namespace hyxel::python {

// A path given as str, bytes or os.PathLike, as the bytes the system uses (os.fsencode).
// TypeError for other types; ValueError for an embedded null byte, as open() raises.
std::string PathArgument(pybind11::handle path);

// A path as Python shows it: os.fsdecode, so names that are not UTF-8 keep their bytes.
pybind11::str PathText(const std::string& path);

// "not a regular file" for a device, FIFO or socket, which could block the open or never
// end; empty otherwise (missing and unreadable files are left to the open and the reader).
// Needs no interpreter lock.
std::string SpecialFileProblem(const std::string& path);

// Raises hyxel.FormatError "<path>: <SpecialFileProblem>" when there is one.
void CheckReadablePath(const std::string& path);

// The load percentage `name`: a finite number of 0 or more (100 and above keep all);
// ValueError for negative ones, NaN and infinities.
float PercentArgument(double percent, const char* name = "percent");

}  // namespace hyxel::python
