/*
 * Presents a run of numbered frame files to Python as one Sequence, starting from a single picked
 * file. The constructor settles the format, splits the path and finds the frame range; after that
 * a host frame is mapped to a file frame, the file frame to a name, and the name to a loaded
 * particle or mesh frame. The last loaded frame is kept under its file frame number. Setters that
 * change what a file would load as, or which file a number means, drop it, while those that only
 * change the mapping leave it.
 */
#include "python/sequences.h"

#include <pybind11/stl.h>

#include <climits>
#include <optional>
#include <string>

#include "python/arguments.h"
#include "python/frame_formats.h"
#include "python/meshes.h"
#include "python/particle_frames.h"
#include "python/python_errors.h"
#include "sequences/frame_cache.h"
#include "sequences/frame_sequence.h"
#include "utilities/text_utils.h"

namespace hyxel::python {

namespace py = pybind11;

namespace {

// Holds the sequence settings and at most one loaded frame. Host frames are the caller's timeline,
// file frames the numbers in the file names; get() and at() take the former, fileName() the
// latter.
class Sequence {
 public:
  Sequence(py::handle pathArgument, const std::optional<std::string>& format,
           std::optional<std::int32_t> frameDigits, std::int32_t offset, bool reverse, bool hold,
           double percent) {
    const std::string path = PathArgument(pathArgument);
    if (path.size() > kMaxTextLength) {
      throw py::value_error("the path is longer than " + std::to_string(kMaxTextLength) +
                            " characters");
    }
    CheckReadablePath(path);
    type_ = DetectFrameFormat(path, format);
    sequence_.type = type_;
    if (!SetSequenceFromFile(sequence_, path)) ThrowFormatError(path, "the path cannot be split");
    // Comes after the path is set, because it splits that path again with the given digits;
    // without the argument the detected digits stand.
    if (frameDigits) setFrameDigits(*frameDigits);
    sequence_.frameOffset = offset;
    sequence_.reverse = reverse ? 1 : 0;
    sequence_.holdLast = hold ? 1 : 0;
    sequence_.loadPercent = PercentArgument(percent);
  }

  py::str path() const { return PathText(sequence_.path); }
  std::string format() const { return std::string(FormatName(type_)); }
  py::str folder() const { return PathText(sequence_.folder); }
  py::str prefix() const { return PathText(sequence_.prefix); }
  std::int32_t first() const { return sequence_.firstFrame; }
  std::int32_t last() const { return sequence_.lastFrame; }
  std::int32_t frameDigits() const { return sequence_.frameDigits; }

  // A name whose digits the detection cannot tell (name_00010.bin gives 1) is fixed by
  // giving the digits: the prefix and the range follow.
  void setFrameDigits(std::int32_t digits) {
    // Nine digits reach 999999999, which still fits a 32-bit frame number, while ten digits might
    // not. The check precedes any change, so a refused value leaves the sequence as it was.
    if (digits < 0 || digits > 9) throw py::value_error("frame_digits must be 0 to 9");
    sequence_.frameDigits = digits;
    // The split must come before the scan, which looks for the files that the new prefix and
    // digits describe.
    SplitSequencePath(sequence_);
    ScanFrameRange(sequence_);
    // The same number may now mean another file, so the kept frame cannot be reused.
    Forget();
  }

  std::int32_t offset() const { return sequence_.frameOffset; }
  // No Forget() here, nor for reverse and hold: the kept frame is filed under its file frame, and
  // these settings only change which host frame leads to it.
  void setOffset(std::int32_t offset) { sequence_.frameOffset = offset; }
  bool reverse() const { return sequence_.reverse != 0; }
  void setReverse(bool reverse) { sequence_.reverse = reverse ? 1 : 0; }
  bool hold() const { return sequence_.holdLast != 0; }
  void setHold(bool hold) { sequence_.holdLast = hold ? 1 : 0; }
  float percent() const { return sequence_.loadPercent; }
  void setPercent(double percent) {
    // Raises for a bad value before anything is assigned, so the old percentage and the kept frame
    // survive.
    sequence_.loadPercent = PercentArgument(percent);
    // The same file loads differently with another percentage.
    Forget();
  }

  py::str fileName(std::int32_t frame) const { return PathText(FilePath(frame)); }

  py::list fileNames() const {
    py::list names;
    // A 64-bit counter lets the loop end even when the last frame is the largest 32-bit number.
    for (std::int64_t f = first(); f <= last(); ++f)
      names.append(fileName(static_cast<std::int32_t>(f)));
    return names;
  }

  // The file of file frame `frame`, as the system's bytes.
  std::string FilePath(std::int32_t frame) const {
    // An empty result means the name would exceed the length limit, and is raised as ValueError.
    auto name = BuildFrameFileName(sequence_, frame);
    if (!name) {
      throw py::value_error("the file name of frame " + std::to_string(frame) +
                            " would be longer than " + std::to_string(kMaxTextLength) +
                            " characters");
    }
    return *name;
  }

  // The file frame that plays at host frame `t`, or nullopt when none does.
  std::optional<std::int32_t> fileFrame(std::int32_t t) const {
    const std::int32_t f = MapSequenceFrame(first(), last(), offset(), reverse(), hold(), t);
    // A negative result stands for no frame; file frame 0 is a valid answer, so callers must test
    // the optional and not its value.
    if (f < 0) return std::nullopt;
    return f;
  }

  // The frame that plays at host frame `t`, or None; the frame last loaded is kept, so
  // asking again for the same file frame reads nothing.
  py::object get(std::int32_t t) {
    const auto f = fileFrame(t);
    if (!f) return py::none();
    // Returns the very same Python object as before, so changes a caller made to it are still
    // there. Two host frames that map to one file frame, as holding can cause, share it too.
    if (loaded_ && loadedFrame_ == *f) return loaded_;
    // Dropping the old frame first lets its memory go before the next one is read, unless the
    // caller still holds it. If the read raises, nothing stale is left and the next call tries
    // again.
    Forget();
    const std::string name = FilePath(*f);
    // The format is fixed at construction, so a sequence yields either particle frames or mesh
    // frames, not a mix.
    if (IsParticleFormat(type_)) {
      loaded_ = py::cast(ReadParticleFrameAt(name, type_, sequence_.loadPercent));
    } else {
      loaded_ = py::cast(ReadMeshFrameAt(name, type_, sequence_.loadPercent));
    }
    // Set only after a successful read, so the number and the object always belong together.
    loadedFrame_ = *f;
    return loaded_;
  }

  // Indexing raises IndexError where get() would answer None; a bad or missing file still raises
  // through get().
  py::object at(std::int32_t t) {
    if (!fileFrame(t)) {
      throw py::index_error("no file frame plays at frame " + std::to_string(t) + " (frames " +
                            std::to_string(first()) + " to " + std::to_string(last()) +
                            ", offset " + std::to_string(offset()) + ")");
    }
    return get(t);
  }

  // The host frames from first to last that show a file frame.
  py::list playingFrames() const {
    // Only host frames within first..last are tried, so one outside that range is not listed even
    // where the offset or hold would give it a file.
    py::list frames;
    for (std::int64_t t = first(); t <= last(); ++t) {
      if (fileFrame(static_cast<std::int32_t>(t))) frames.append(t);
    }
    return frames;
  }

 private:
  // INT_MIN cannot match a request, because negative file frames are turned away before get()
  // compares.
  void Forget() {
    loaded_ = py::object();
    loadedFrame_ = INT_MIN;
  }

  FrameSequence sequence_;
  SequenceType type_ = SEQ_PARTICLE_BIN;
  // The frame object last loaded, or a null handle when there is none; always changed together
  // with loadedFrame_.
  py::object loaded_;
  std::int32_t loadedFrame_ = INT_MIN;
};

}  // namespace

void RegisterSequences(py::module_& module) {
  // Applies the same mapping as a Sequence but needs no files, so a host can work out its timing
  // beforehand.
  module.def(
      "map_frame",
      [](std::int32_t first, std::int32_t last, std::int32_t offset, bool reverse, bool hold,
         std::int32_t frame) -> std::optional<std::int32_t> {
        const std::int32_t f = MapSequenceFrame(first, last, offset, reverse, hold, frame);
        if (f < 0) return std::nullopt;
        return f;
      },
      py::arg("first"), py::arg("last"), py::arg("offset"), py::arg("reverse"), py::arg("hold"),
      py::arg("frame"),
      "The file frame that plays at host frame `frame` of a range first..last with the offset, "
      "reverse and hold rules; None when none does.");

  // The length counts file frames, so 3 to 7 gives 5, while iteration visits just the host frames
  // that show a file; the two can differ when an offset is set.
  py::class_<Sequence>(module, "Sequence",
                       "The frame files around a picked one (name_00012.bin: every "
                       "name_NNNNN.bin of the unbroken run of frames around 12).")
      .def(py::init<py::handle, const std::optional<std::string>&, std::optional<std::int32_t>,
                    std::int32_t, bool, bool, double>(),
           py::arg("path"), py::arg("format") = py::none(), py::arg("frame_digits") = py::none(),
           py::arg("offset") = 0, py::arg("reverse") = false, py::arg("hold") = false,
           py::arg("percent") = 100.0)
      .def_property_readonly("path", &Sequence::path)
      .def_property_readonly("format", &Sequence::format)
      .def_property_readonly("folder", &Sequence::folder)
      .def_property_readonly("prefix", &Sequence::prefix)
      .def_property_readonly("first_frame", &Sequence::first)
      .def_property_readonly("last_frame", &Sequence::last)
      .def_property("frame_digits", &Sequence::frameDigits, &Sequence::setFrameDigits)
      .def_property("offset", &Sequence::offset, &Sequence::setOffset)
      .def_property("reverse", &Sequence::reverse, &Sequence::setReverse)
      .def_property("hold", &Sequence::hold, &Sequence::setHold)
      .def_property("percent", &Sequence::percent, &Sequence::setPercent)
      .def_property_readonly("file_names", &Sequence::fileNames,
                             "the file of every frame from first to last")
      .def("file_name", &Sequence::fileName, py::arg("frame"), "the file of a file frame")
      .def("file_frame", &Sequence::fileFrame, py::arg("frame"),
           "the file frame that plays at a host frame (offset, reverse, hold), or None")
      .def("get", &Sequence::get, py::arg("frame"),
           "the frame that plays at a host frame, or None when no file frame does; raises "
           "hyxel.FormatError when its file is missing or bad")
      .def("__getitem__", &Sequence::at, py::arg("frame"))
      .def("__len__", [](const Sequence& s) { return std::int64_t{s.last()} - s.first() + 1; })
      .def("__iter__",
           [](py::object self) {
             // The list of host frames is fixed when iteration starts, but map loads each frame
             // only when it is asked for, so one frame at a time is read. Changing the offset
             // midway can therefore make a later step raise IndexError. The bound __getitem__
             // keeps the sequence alive for as long as the iterator exists.
             const auto& sequence = self.cast<const Sequence&>();
             py::module_ builtins = py::module_::import("builtins");
             return builtins.attr("iter")(
                 builtins.attr("map")(self.attr("__getitem__"), sequence.playingFrames()));
           })
      .def("__repr__", [](const Sequence& s) {
        return py::str("<hyxel.Sequence {} {}{} frames {} to {}>")
            .format(s.format(), s.folder(), s.prefix(), s.first(), s.last());
      });
}

}  // namespace hyxel::python
