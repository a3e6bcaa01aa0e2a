#pragma once
// The frame loop of `hyxel import`, shared by the importer sessions: plays frames first to
// last, describes each as JSON and prints on standard error what went wrong at a frame (the
// importer's messages, or why its file did not load).

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "tools/hyxel/json_text.h"

namespace hyxel::tool {

// `describe(played)` answers the JSON of a played frame and whether it loaded a file.
template <class Session, class Describe>
Json PlayFrames(Session& session, std::int32_t first, std::int32_t last, Describe&& describe,
                std::string& error) {
  Json played = Json::array();
  for (std::int32_t frame = first; frame <= last; ++frame) {
    bool loaded = false;
    played.push_back(describe(session.Play(frame), loaded));
    std::vector<std::string> problems = session.TakeMessages();
    if (!loaded) {
      if (std::string problem = session.FrameProblem(frame); !problem.empty()) {
        problems.push_back(std::move(problem));
      }
    }
    for (const std::string& problem : problems) {
      std::cerr << "hyxel: frame " << frame << ": " << problem << "\n";
      error = problem;
    }
    if (frame == last) break;  // the last int32 frame ends the loop without overflow
  }
  return played;
}

}  // namespace hyxel::tool
