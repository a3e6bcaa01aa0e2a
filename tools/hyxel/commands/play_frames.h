#pragma once
// The frame loop of `hyxel import`, shared by the importer sessions: plays frames first to
// last, describes each as JSON and prints on standard error what went wrong at a frame (the
// importer's messages, or why its file did not load).

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "sequences/frames_on_disk.h"
#include "tools/hyxel/json_text.h"

namespace hyxel::tool {

// PlayFrame plays one frame; PlayFrames plays first to last and answers their list.
// `describe(played)` answers the JSON of a played frame and whether it loaded a file. Each
// frame that shows nothing is named with the reason: outside the sequence the importer
// plays (with the parameter that reaches a file that is on disk all the same), the file's
// problem, or the importer's message. `error` is set when a frame that has a file on disk
// did not load; `disk` holds the sequence's files and `prefix` the importer's parameter
// prefix ("PI_").
// Without `disk` (a scene, which is no frame sequence) only the file's problems and the
// importer's messages are named, and each of them fails the command.
template <class Session, class Describe>
Json PlayFrame(Session& session, std::int32_t frame, Describe& describe, std::string& error,
               const FramesOnDisk* disk, const char* prefix) {
  bool loaded = false;
  Json played = describe(session.Play(frame), loaded);
  std::vector<std::string> problems = session.TakeMessages();
  const bool onDisk = disk != nullptr && disk->files.count(frame) != 0;
  bool failed = !problems.empty();
  if (!loaded && disk == nullptr) {
    std::string problem = session.FrameProblem(frame);
    if (!problem.empty()) problems.push_back(std::move(problem));
    failed = !problems.empty();
  } else if (!loaded && (frame < session.firstFrame() || frame > session.lastFrame())) {
    std::string reason = "outside the sequence " + std::to_string(session.firstFrame()) + " to " +
                         std::to_string(session.lastFrame());
    if (onDisk) {
      const bool after = frame > session.lastFrame();
      reason += ", but " + disk->files.at(frame) + " is on disk (--set " + prefix +
                (after ? "LAST_FRAME=" : "FIRST_FRAME=") + std::to_string(frame) + " plays it)";
    }
    problems.push_back(std::move(reason));
    failed = failed || onDisk;
  } else if (!loaded) {
    std::string problem = session.FrameProblem(frame);
    problems.push_back(problem.empty() ? "nothing was loaded" : std::move(problem));
    failed = failed || onDisk;
  }
  for (const std::string& problem : problems) {
    std::cerr << "hyxel: frame " << frame << ": " << problem << "\n";
    if (failed) error = problem;
  }
  return played;
}

template <class Session, class Describe>
Json PlayFrames(Session& session, std::int32_t first, std::int32_t last, Describe&& describe,
                std::string& error, const FramesOnDisk* disk = nullptr, const char* prefix = "") {
  Json played = Json::array();
  for (std::int32_t frame = first; frame <= last; ++frame) {
    played.push_back(PlayFrame(session, frame, describe, error, disk, prefix));
    if (frame == last) break;  // the last int32 frame ends the loop without overflow
  }
  return played;
}

// The same frames as a stream that plays each frame as it is printed, so that a long range
// shows its frames as they come and holds none of them. `session`, `error` and `disk` must
// outlive the stream.
template <class Session, class Describe>
RecordStream PlayFramesStream(Session& session, std::int32_t first, std::int32_t last,
                              Describe describe, std::string& error, const FramesOnDisk* disk,
                              const char* prefix) {
  const std::size_t count =
      last < first ? 0 : static_cast<std::size_t>(std::int64_t{last} - first + 1);
  return {count,
          [&session, first, describe, &error, disk, prefix](std::size_t i) mutable {
            const auto frame = static_cast<std::int32_t>(first + static_cast<std::int64_t>(i));
            return PlayFrame(session, frame, describe, error, disk, prefix);
          },
          {}};
}

}  // namespace hyxel::tool
