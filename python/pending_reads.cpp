#include "python/pending_reads.h"

#include <pybind11/stl.h>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "python/arguments.h"
#include "python/frame_formats.h"
#include "python/particle_columns.h"
#include "python/python_errors.h"

namespace hyxel::python {

namespace py = pybind11;

namespace {

// One read under way. Chosen fields of a particle BIN frame are read by the thread without
// the GIL from start to end; other reads take the GIL on the thread only to build their
// arrays (the file is read without it).
class PendingParticleFrame {
 public:
  PendingParticleFrame(std::string path, SequenceType type, float percent,
                       std::optional<std::vector<std::string>> fields, ColumnTransforms transforms)
      : path_(std::move(path)), transforms_(std::move(transforms)) {
    if (type == SEQ_PARTICLE_BIN && fields) {
      thread_ = std::thread([this, fields = BinColumnRequests(*fields, transforms_), percent] {
        columns_ = LoadBinColumns(path_, percent, fields);
        done_ = true;
      });
    } else {
      if (transforms_ && !fields) throw py::value_error("transforms need fields");
      // The thread holds no Python object of its own: the transforms stay with this object.
      thread_ = std::thread([this, type, percent, fields = std::move(fields)] {
        py::gil_scoped_acquire acquire;
        try {
          frame_ = fields ? ReadParticleColumnsAt(path_, type, percent, *fields, transforms_)
                          : ReadParticleFrameAt(path_, type, percent);
        } catch (...) {
          error_ = std::current_exception();
        }
        done_ = true;
      });
    }
  }

  PendingParticleFrame(const PendingParticleFrame&) = delete;
  PendingParticleFrame& operator=(const PendingParticleFrame&) = delete;

  ~PendingParticleFrame() { Join(); }

  bool done() const { return done_; }

  // The frame, once read; raises what read_particles would.
  ParticleFrame result() {
    Join();
    if (error_) std::rethrow_exception(error_);
    if (!frame_) frame_ = BinColumnsFrame(path_, columns_);
    return *frame_;
  }

 private:
  void Join() {
    if (!thread_.joinable()) return;
    // The thread may want the GIL to finish.
    py::gil_scoped_release release;
    thread_.join();
  }

  std::string path_;
  ColumnTransforms transforms_;
  std::thread thread_;
  std::atomic<bool> done_ = false;
  std::shared_ptr<LoadedBinColumns> columns_;
  std::optional<ParticleFrame> frame_;
  std::exception_ptr error_;
};

}  // namespace

void RegisterPendingReads(py::module_& module) {
  py::class_<PendingParticleFrame>(module, "PendingParticleFrame",
                                   "A particle frame being read on a thread of its own.")
      .def("done", &PendingParticleFrame::done, "whether the read has finished")
      .def("result", &PendingParticleFrame::result,
           "the frame, waiting for the read; raises hyxel.FormatError as read_particles");

  module.def(
      "start_reading_particles",
      [](py::handle pathArgument, double percentArgument, std::optional<std::string> format,
         std::optional<std::vector<std::string>> fields, ColumnTransforms transforms) {
        const std::string path = PathArgument(pathArgument);
        const float percent = PercentArgument(percentArgument);
        const SequenceType type = DetectParticleFormat(path, format);
        return std::make_unique<PendingParticleFrame>(path, type, percent, std::move(fields),
                                                      std::move(transforms));
      },
      py::arg("path"), py::arg("percent") = 100.0, py::arg("format") = py::none(),
      py::arg("fields") = py::none(), py::arg("transforms") = py::none(),
      "Starts reading a particle frame as read_particles does, on a thread of its own; "
      "result() gives the frame. Chosen fields of a particle BIN frame are read without "
      "holding the interpreter lock from start to end.");
}

}  // namespace hyxel::python
