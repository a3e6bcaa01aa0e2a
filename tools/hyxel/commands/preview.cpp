// hyxel preview: puts a particle importer showing a sequence into a headless document, runs
// the host's draw pass and paints what the importer drew into a PNG image, with a legend of
// the colour gradient and the value range the frame spans. A mesh sequence goes through the
// mesh importer instead, and the mesh it built is painted shaded or as wire.

#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/hyxel/command.h"
#include "tools/hyxel/commands/import_scene.h"
#include "tools/hyxel/frame_range.h"
#include "tools/hyxel/importer_session.h"
#include "tools/hyxel/mesh_preview.h"
#include "tools/hyxel/plugin_library_path.h"
#include "tools/hyxel/preview.h"
#include "tools/hyxel/scene_preview.h"

namespace hyxel::tool {

namespace {

// Turns the options into a request, sorts the file into scene, mesh or particle sequence and draws
// the frames asked for. The kind decides which options are accepted and what an empty --display
// means. Scenes go to RunScenePreview; the other two open an importer session and share
// WriteFrameImages, which calls back once to write an image and once to describe it. Sessions and
// requests stay on the stack of the function that opened them, and the callbacks borrow them by
// reference while the loop runs.
constexpr std::int32_t kDocumentFps = 25;

// Two fields tell "not given" from a real value: `frame` is optional because 0 is a valid frame,
// and `display` starts empty because its default depends on the kind of file, which is not known
// until the file name is looked at.
struct PreviewArguments {
  std::string file;
  std::optional<std::int32_t> frame;
  std::string frames;
  std::string out = "preview.png";
  std::string display;  // points for particles, shaded for meshes
  std::string color = "none";
  std::string size = "640x480";
  std::string camera;
  std::vector<std::string> settings;
  std::string library;
};

// Reads a number, one letter and a number, and writes `width` and `height` only once all checks
// have passed, so a refused text leaves them as they were.
bool ParseSize(const std::string& text, std::int32_t& width, std::int32_t& height) {
  std::istringstream in(text);
  char x = 0;
  int w = 0, h = 0;
  // Reading the height has to run into the end of the text: 640x480 does, while 640x480px stops at
  // the p and is refused. An upper-case X is accepted too.
  if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || !in.eof()) return false;
  // The limits are inclusive: 16x16 and 8192x8192 pass. The lower one also turns away zero and
  // negative sizes.
  if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
  width = w;
  height = h;
  return true;
}

// Six numbers: the camera's position and the point it looks at.
std::optional<host::RasterCamera> ParseCamera(const std::string& text) {
  std::istringstream in(text);
  double v[6];
  for (int i = 0; i < 6; ++i) {
    // The comma has to follow the number directly, as get() does not skip blanks, but a blank
    // after it is fine because >> does: "1, 2" reads and "1 ,2" does not. A text that ends early
    // fails here as well.
    if (i > 0 && in.get() != ',') return std::nullopt;
    if (!(in >> v[i]) || !std::isfinite(v[i])) return std::nullopt;
  }
  // Anything left after the sixth number, such as a seventh value or a trailing blank, refuses the
  // whole text.
  if (!in.eof() && in.peek() != EOF) return std::nullopt;
  host::RasterCamera camera;
  camera.position = {v[0], v[1], v[2]};
  camera.target = {v[3], v[4], v[5]};
  // Two equal points give no direction to look in. The comparison is exact, so a target very close
  // to the position still passes.
  if (camera.position.x == camera.target.x && camera.position.y == camera.target.y &&
      camera.position.z == camera.target.z) {
    return std::nullopt;
  }
  return camera;
}

using FrameSpan = std::optional<std::pair<std::int32_t, std::int32_t>>;

// Writes one image per frame, `frames` or else `frame` alone (the sequence's first without
// either), to `out` (a `#` pattern with `frames`). `write(frame, out)` answers the frame's
// result and `describe(result)` prints what a written image shows. Stops at the first image
// that cannot be written; a frame whose file does not read is named and makes the exit 1.
template <typename Write, typename Describe>
int WriteFrameImages(FrameSpan frames, std::optional<std::int32_t> frame,
                     std::int32_t sequenceFirst, const std::string& out, Write write,
                     Describe describe) {
  // --frames 5:8 gives 5 to 8 and four images, --frame 12 gives 12 to 12, and with neither a
  // sequence that starts at 3 gives 3 to 3. A range takes precedence over `frame`.
  const std::int32_t first = frames ? frames->first : frame.value_or(sequenceFirst);
  const std::int32_t last = frames ? frames->second : first;
  int exit = kExitOk;
  for (std::int32_t f = first;; ++f) {
    // Without a range `out` is used exactly as given, even if it contains a #; with one, each
    // frame gets a path of its own.
    const std::string path = frames ? FramePath(out, f) : out;
    const auto result = write(f, path);
    if (!result.ok) {
      std::cerr << "hyxel: " << result.error << "\n";
      return kExitBadInput;
    }
    // A skipped frame has no image to announce, but its problems are still printed below and still
    // fail the command.
    if (!result.skipped) {
      std::cout << "wrote " << path << ": frame " << f << ", ";
      describe(result);
      std::cout << "\n";
    }
    // Problems are remembered in `exit` instead of ending the loop, so one unreadable frame does
    // not cost the images after it.
    for (const std::string& problem : result.problems) {
      std::cerr << "hyxel: frame " << f << ": " << problem << "\n";
      exit = kExitBadInput;
    }
    // The test comes before the increment, so a range ending at the largest int32 value does not
    // overflow. It relies on `first` not being above `last`.
    if (f == last) break;
  }
  return exit;
}

// Takes over the view and the settings that RunPreview has already checked for the particle
// request. The display name is parsed here because meshes have their own set of styles.
int RunMeshPreview(const PreviewArguments& args, const PreviewRequest& particles, FrameSpan frames,
                   const std::string& library) {
  MeshPreviewRequest request{particles.view, host::PolygonStyle::kShaded, particles.settings};
  if (!ParseMeshStyleName(args.display.empty() ? "shaded" : args.display, request.style)) {
    std::cerr << "hyxel: preview: --display " << args.display << ": expected shaded or wire\n";
    return kExitBadUsage;
  }
  MeshImportSession session;
  std::string error;
  bool badUsage = false;
  if (!session.Start(library, error) ||
      !session.Open(args.file, kDocumentFps, request.settings, error, badUsage)) {
    std::cerr << "hyxel: " << (badUsage ? "preview: " : "") << error << "\n";
    return badUsage ? kExitBadUsage : kExitBadInput;
  }
  return WriteFrameImages(
      frames, args.frame, session.firstFrame(), args.out,
      [&](std::int32_t frame, const std::string& out) {
        return WriteMeshPreview(session, frame, request, out);
      },
      [](const MeshPreviewResult& result) {
        std::cout << result.mesh.polygonCount << " polygons";
      });
}

// Checks run from the cheap to the costly: option texts first, then the library, then the session.
// Parsers write straight into `request`, which is why it exists before the first check.
int RunPreview(const PreviewArguments& args) {
  const auto usage = [](const std::string& text) {
    std::cerr << "hyxel: preview: " << text << "\n";
    return kExitBadUsage;
  };
  PreviewRequest request;
  if (!ParseSize(args.size, request.view.width, request.view.height)) {
    return usage("--size " + args.size + ": expected WxH, each 16 to 8192");
  }
  // An empty --camera leaves the optional camera unset, which asks for automatic framing; a text
  // that does not parse is refused instead of falling back to it.
  if (!args.camera.empty() && !(request.view.camera = ParseCamera(args.camera))) {
    return usage("--camera " + args.camera +
                 ": expected PX,PY,PZ,TX,TY,TZ (a position and a different target)");
  }
  const bool mesh = IsMeshSequenceFile(args.file);
  const bool scene = IsSceneFile(args.file);
  // The particle display names are tried for particle files only, since shaded and wire would be
  // refused here. Meshes and scenes have their names checked further on.
  if (!mesh && !scene &&
      !ParseDisplayName(args.display.empty() ? "points" : args.display, request.display)) {
    return usage("--display " + args.display + ": expected points, circles or box");
  }
  if ((mesh || scene) && args.color != "none") {
    return usage("--color applies to particle sequences only");
  }
  // Stores the property as a number that is read again when the result is printed, where 0 means
  // no colouring.
  if (!mesh && !scene && !ParsePropertyName(args.color, request.property)) {
    return usage("--color " + args.color + ": expected none, a property name (" + PropertyNames() +
                 ") or its code 1 to 14");
  }
  FrameSpan frames;
  if (!args.frames.empty()) {
    // Tests whether --frame was given, not its value, so --frame 0 together with a range is
    // refused as well.
    if (args.frame) return usage("--frame and --frames exclude each other");
    if (!(frames = ParseFrameRange(args.frames))) {
      return usage("--frames " + args.frames + ": expected A:B with A <= B");
    }
    // Without a # the frames would all go to one file and overwrite each other. The rule also
    // holds for a range of a single frame such as 5:5.
    if (args.out.find('#') == std::string::npos) {
      return usage("--out " + args.out + ": with --frames the name needs # for the frame number");
    }
  }
  for (const std::string& setting : args.settings) {
    // Splits at the first equals sign, so the value may contain more of them; a setting that
    // starts with one has no ID and is refused.
    const std::size_t equals = setting.find('=');
    if (equals == std::string::npos || equals == 0) {
      return usage("--set " + setting + ": expected ID=VALUE");
    }
    request.settings.push_back({setting.substr(0, equals), setting.substr(equals + 1)});
  }

  std::string error;
  const std::string library = FindPluginLibrary(args.library, error);
  if (library.empty()) {
    std::cerr << "hyxel: preview: " << error << "\n";
    return kExitBadInput;
  }
  if (scene) {
    ScenePreviewArguments picture;
    picture.file = args.file;
    picture.library = library;
    picture.view = request.view;
    if (!ParseMeshStyleName(args.display.empty() ? "shaded" : args.display, picture.style)) {
      return usage("--display " + args.display + ": expected shaded or wire");
    }
    // Scenes are drawn without importer settings, so --set is refused rather than silently
    // dropped.
    if (!args.settings.empty()) return usage("--set applies to particle and mesh sequences");
    picture.frame = args.frame;
    picture.frames = frames;
    picture.out = args.out;
    return RunScenePreview(picture);
  }
  if (mesh) return RunMeshPreview(args, request, frames, library);
  ImporterSession session;
  bool badUsage = false;
  // Start has to succeed before the file is opened. `badUsage` stays false if it does not, and the
  // failure then counts as bad input.
  if (!session.Start(library, error) ||
      !OpenParticlePreview(session, args.file, kDocumentFps, request, error, badUsage)) {
    std::cerr << "hyxel: " << (badUsage ? "preview: " : "") << error << "\n";
    return badUsage ? kExitBadUsage : kExitBadInput;
  }
  return WriteFrameImages(
      frames, args.frame, session.firstFrame(), args.out,
      [&](std::int32_t frame, const std::string& out) {
        return WriteParticlePreview(session, frame, request, out);
      },
      [&](const PreviewResult& result) {
        std::cout << result.particleCount << " particles";
        // The value range is printed only when a property colours the particles. It comes from
        // this frame's result, so in a series of images the limits can differ from one line to the
        // next.
        if (request.property != 0) {
          std::cout << ", " << PropertyName(request.property) << " " << LegendNumber(result.min)
                    << " to " << LegendNumber(result.max);
        }
      });
}

void SetUpPreview(CLI::App& app, int& exitCode) {
  // Shared with the callback, because parsing fills the fields and runs the callback after this
  // function has returned. `exitCode` is held by reference and has to outlive the parsing too.
  auto args = std::make_shared<PreviewArguments>();
  CLI::App* command = app.add_subcommand(
      "preview",
      "Draw a frame of a particle or mesh sequence as the viewport shows it, or of an SD scene "
      "through its camera, into a PNG");
  command->add_option("FILE", args->file, "One frame file of the sequence, or an SD scene")
      ->required();
  command->add_option("--frame", args->frame, "Document frame to draw (default: the first)");
  command->add_option("--frames", args->frames, "Frames to draw, A:B: one image each");
  command->add_option("--out", args->out,
                      "Image to write (default preview.png); with --frames # marks the frame "
                      "number, e.g. frame_####.png");
  command->add_option("--display", args->display,
                      "Particles: points (default), circles or box; meshes and SD scenes: shaded "
                      "(default) or wire");
  command->add_option("--color", args->color,
                      "Property to colour by: none (default), velocity, density, ... or 1-14");
  command->add_option("--size", args->size, "Image size WxH (default 640x480)");
  command->add_option("--camera", args->camera,
                      "Camera position and target PX,PY,PZ,TX,TY,TZ (default: framing the "
                      "particles)");
  command->add_option("--set", args->settings,
                      "Set an importer parameter first, ID=VALUE (ID or symbol, e.g. PI_SCALE=2)");
  command->add_option("--library", args->library, HYXEL_PLUGIN_LIBRARY_HELP);
  command->callback([args, &exitCode] { exitCode = RunPreview(*args); });
}

}  // namespace

HYXEL_REGISTER_COMMAND(preview, SetUpPreview);

}  // namespace hyxel::tool
