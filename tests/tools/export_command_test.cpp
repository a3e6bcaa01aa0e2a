// hyxel export as a user runs it: a sequence imported into a headless document and written
// again through the particle exporter's dialog.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "formats/particles/bin_particle_file.h"
#include "formats/sd/sd_stream.h"
#include "tests/support/mesh_fixtures.h"
#include "tests/support/particle_fixtures.h"
#include "tests/support/sd_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_hyxel.h"

namespace hyxel::testing {
namespace {

// Runs the export command end to end: the constructor lays down numbered input frames, a test
// passes the first file's path to RunHyxel, and the checks read the exit code, both output streams
// and the files on disk. The mesh fixture further down follows the same path with surface frames
// and also covers SD output. gtest builds a new fixture for each test, so a test may damage or add
// files in dir without changing another test's input.
class ExportCommandTest : public ::testing::Test {
 protected:
  // Writes drop_00000.bin to drop_00004.bin in the version 12 layout, so an export with --version
  // 9 has to convert the records and cannot pass by copying the files.
  ExportCommandTest() {
    for (int frame = 0; frame <= 4; ++frame) {
      char name[32];
      std::snprintf(name, sizeof name, "drop_%05d.bin", frame);
      WriteBinFrame(dir.File(name), 12, {MakeBinParticle(4), MakeBinParticle(9)});
    }
  }
  TempDir dir;
};

// The step of 2 over 0:4 picks frames 0, 2 and 4, and --digits 2 shortens their numbers to 00, 02
// and 04 in the output names, while the input names keep five digits.
TEST_F(ExportCommandTest, WritesTheFramesThroughTheExporterAndNamesEachFile) {
  const std::string out = dir.File("out/again_");
  const auto run = RunHyxel("export particles " + dir.File("drop_00000.bin") + " " + out +
                            " --frames 0:4:2 --digits 2 --version 9 --fluid-name water");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "status: Ready\nwrote " + out + "00.bin\nwrote " + out + "02.bin\nwrote " +
                         out + "04.bin\n");
  auto file = OpenBinParticleFile(out + "02.bin", false);
  ASSERT_TRUE(file);
  // The ASSERT checks here stop the test before a null file or a short particle list is
  // dereferenced; the field checks are EXPECT so that one run reports several mismatches.
  ASSERT_EQ(ReadBinParticleFrame(file.get(), 100.0f), 1) << file->error;
  EXPECT_EQ(file->version, 9);
  EXPECT_EQ(file->name, "water");
  EXPECT_EQ(file->frame, 2);
  ASSERT_EQ(file->particles.size(), 2u);
  EXPECT_EQ(file->particles[1].id, 9);
  EXPECT_FLOAT_EQ(file->particles[1].density, MakeBinParticle(9).density);
  // A version 9 record takes 110 bytes against 114 in version 12, so the size proves the layout
  // changed along with the version number: 356 + 220 + 5 = 581 bytes.
  EXPECT_EQ(std::filesystem::file_size(out + "02.bin"), 356u + 2u * 110u + 5u);
}

TEST_F(ExportCommandTest, RefusalsAndBadUsageExplainThemselves) {
  // The values sit just outside the limits where there is one: 11 and -1 for digits from 0 to 10,
  // 0 for a step of at least 1, and 10 between the accepted versions 9 and 12. Exit code 2 stands
  // for a bad request, unlike the 1 that a frame which does not read gives.
  struct Case {
    std::string arguments;
    int exitCode;
    std::string error;
  } cases[] = {
      {"--frames 4:0", 2, "--frames 4:0: the last frame is before the first"},
      {"--frames 0:4:0", 2, "--frames 0:4:0: the step must be 1 or more"},
      {"--frames 0:4:-1", 2, "--frames 0:4:-1: the step must be 1 or more"},
      {"--digits 11", 2, "--digits 11: expected 0 to 10"},
      {"--digits 100", 2, "--digits 100: expected 0 to 10"},
      {"--digits -1", 2, "--digits -1: expected 0 to 10"},
      {"--frames x", 2, "--frames x: expected A:B or A:B:STEP"},
      {"--version 10", 2, "--version 10: expected 9 or 12"},
      {"--source 3", 2, "the dialog does not take this source"},
  };
  for (const Case& c : cases) {
    const auto run = RunHyxel("export particles " + dir.File("drop_00000.bin") + " " +
                              dir.File("out/deeper/x_") + " " + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.arguments << ": " << run.err;
    // Looks for "wrote" alone, so a status line on standard output does not fail the case.
    EXPECT_EQ(run.out.find("wrote"), std::string::npos) << c.arguments;
    // Neither the output folder nor the one above it, both made for the export, is left.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out"))) << c.arguments;
  }
  // The input is a readable particle file, so what is refused here is the kind of source and not
  // the state of the file.
  for (const char* kind : {"mesh", "sd"}) {
    const auto run = RunHyxel(std::string("export ") + kind + " " + dir.File("drop_00000.bin") +
                              " " + dir.File("m"));
    EXPECT_EQ(run.exitCode, 2) << kind;
    EXPECT_NE(run.err.find("expected a mesh sequence or an SD scene"), std::string::npos)
        << run.err;
  }
}

TEST_F(ExportCommandTest, AFrameWithDataThatWouldBeWrittenEmptyIsNamedAndNothingIsWritten) {
  // Starts from a valid frame and changes one thing per case, so that the reported reason can come
  // from that change alone.
  std::vector<std::uint8_t> negativeCount = ReadFileBytes(dir.File("drop_00002.bin"));
  // Four 0xFF bytes at 276 to 279 read as -1 in a signed 32-bit field.
  std::fill_n(negativeCount.begin() + 276, 4, 0xFF);  // the particle count field
  struct Case {
    std::string name;
    std::vector<std::uint8_t> frame2;  // empty: frame 2 is missing
    std::string frames;
    std::string error;
  } cases[] = {
      {"cut", std::vector<std::uint8_t>(negativeCount.begin(), negativeCount.begin() + 100), "",
       "frame 2: {in}2.bin: the fluid name needs 250 bytes at byte 4, but the file ends at byte "
       "100"},
      {"count", negativeCount, "",
       "frame 2: {in}2.bin: the particle count -1 is negative (at byte 276)"},
      {"gap",
       {},
       " --frames 0:4",
       "frame 3: outside the sequence 0 to 1 the importer found, but {in}3.bin is on disk"},
  };
  // The first two cases break frame 2 itself. The third leaves it out, which ends the found
  // sequence at frame 1; frame 2 has no data to lose, so the refusal names frame 3, the first one
  // outside the sequence that has a file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir in;
    for (int frame = 0; frame <= 4; ++frame) {
      const std::string path = in.File("drop_0000" + std::to_string(frame) + ".bin");
      if (frame != 2) std::filesystem::copy_file(dir.File("drop_00000.bin"), path);
      if (frame == 2 && !c.frame2.empty()) WriteFileBytes(path, c.frame2);
    }
    // An earlier export of frame 2 stays as it was.
    const std::string kept = in.File("out/x_00002.bin");
    std::filesystem::create_directory(in.File("out"));
    WriteFileBytes(kept, {1, 2, 3});
    const auto run = RunHyxel("export particles " + in.File("drop_00000.bin") + " " +
                              in.File("out/x_") + c.frames);
    std::string error = c.error;
    // The folder is not known when the table is built, so {in} stands for the path up to the last
    // digit: "{in}2.bin" becomes the full path of drop_00002.bin. An error text without {in} would
    // make replace throw, because find would return npos.
    error.replace(error.find("{in}"), 4, in.File("drop_0000"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "hyxel: export: " + error + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFileBytes(kept), (std::vector<std::uint8_t>{1, 2, 3}));
    // Frame 0 reads well and comes before the bad frame, so its absence shows that the frames are
    // checked before the first one is written.
    EXPECT_FALSE(std::filesystem::exists(in.File("out/x_00000.bin")));
  }
  // Without --frames the frames past the gap are named, and the run before it is written.
  TempDir in;
  // With frame 2 absent the importer finds 0 to 1. Frame 3 is then a warning and the exit code
  // stays 0, since no range asked for it.
  for (int frame : {0, 1, 3}) {
    std::filesystem::copy_file(dir.File("drop_00000.bin"),
                               in.File("drop_0000" + std::to_string(frame) + ".bin"));
  }
  const auto run = RunHyxel("export particles " + in.File("drop_00000.bin") + " " + in.File("x_"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("but " + in.File("drop_00003.bin") +
                         " is on disk too, past a missing "
                         "frame, and is not exported"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(std::filesystem::exists(in.File("x_00001.bin")));
  // A range past the frames found, with no file there, is written and noted.
  const auto past = RunHyxel("export particles " + in.File("drop_00000.bin") + " " + in.File("y_") +
                             " --frames 0:2");
  // Frame 2 lies outside the sequence as frame 3 did in the "gap" case, but it has no file, so
  // nothing is lost by writing it empty and the export succeeds with a note.
  EXPECT_EQ(past.exitCode, 0) << past.err;
  EXPECT_EQ(past.err,
            "hyxel: export: --frames 0:2 reaches past the frames 0 to 1 the importer found; the "
            "frames outside are written empty\n");
  EXPECT_TRUE(std::filesystem::exists(in.File("y_00002.bin")));
}

class MeshExportCommandTest : public ::testing::Test {
 protected:
  // Gives the three surface frames weights and velocities, so that the optional parts of a mesh
  // export have data to carry.
  MeshExportCommandTest() {
    for (int frame = 0; frame <= 2; ++frame) {
      char name[32];
      std::snprintf(name, sizeof name, "surf_%05d.bin", frame);
      WriteMeshBinFixture(dir.File(name),
                          {.vertexCount = 6, .faceCount = 4, .weightCount = 2, .velocity = true});
    }
  }
  TempDir dir;
};

// The source frames hold weights and velocities, so both are requested to let the output equal the
// source bytes. Starting at frame 1 also shows that output files are numbered by frame and not by
// position in the range.
TEST_F(MeshExportCommandTest, AMeshSequenceComesBackByteForByte) {
  const std::string out = dir.File("out/again_");
  const auto run = RunHyxel("export mesh " + dir.File("surf_00000.bin") + " " + out +
                            " --frames 1:2 --weights --velocity");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "status: Ready\nwrote " + out + "00001.bin\nwrote " + out + "00002.bin\n");
  EXPECT_EQ(ReadFileBytes(out + "00002.bin"), ReadFileBytes(dir.File("surf_00002.bin")));

  // One value lies just below the range 0 to 1024 and one far above it. The refusal is the
  // exporter's own message and exits with 1, not with the 2 of a bad command line.
  for (const char* count : {"-1", "200000000"}) {
    const auto refused = RunHyxel("export mesh " + dir.File("surf_00000.bin") + " " + out +
                                  " --weights --weight-count " + count);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("The weight count must be between 0 and 1024!"), std::string::npos)
        << refused.err;
  }
}

TEST_F(MeshExportCommandTest, AMeshFrameThatDoesNotReadIsNamedForMeshAndSDExports) {
  const std::string bad = dir.File("surf_00001.bin");
  std::vector<std::uint8_t> bytes = ReadFileBytes(bad);
  // Half a file keeps its beginning but lacks data further on. Frame 0 stays whole, so the
  // exporter meets a good frame before the bad one.
  bytes.resize(bytes.size() / 2);
  WriteFileBytes(bad, bytes);
  for (const std::string out : {"out/m_", "out/m.sd"}) {
    SCOPED_TRACE(out);
    const auto run = RunHyxel(std::string("export ") + (out.ends_with(".sd") ? "sd " : "mesh ") +
                              dir.File("surf_00000.bin") + " " + dir.File(out));
    EXPECT_EQ(run.exitCode, 1);
    // rfind with position 0 matches at the start of the text alone, so this requires the message
    // to begin with the frame and its file.
    EXPECT_EQ(run.err.rfind("hyxel: export: frame 1: " + bad + ": ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // An SD export writes the given name as it stands, while a mesh export adds the frame number
    // and extension to it.
    EXPECT_FALSE(std::filesystem::exists(dir.File(out.ends_with(".sd") ? out : out + "00000.bin")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));  // not made for a refused export
  }
}

TEST_F(MeshExportCommandTest, AFileThatCannotBeCreatedIsNamedWithTheSystemsReason) {
  WriteBinFrame(dir.File("drop_00000.bin"), 12, {MakeBinParticle(4)});
  // Common file systems allow 255 bytes in a name, so creating the file fails even though its
  // folder exists and the input reads well.
  const std::string name(300, 'n');  // longer than a file name may be
  for (const std::string kind : {"particles", "mesh"}) {
    SCOPED_TRACE(kind);
    const std::string input = dir.File(kind == "mesh" ? "surf_00000.bin" : "drop_00000.bin");
    const auto run = RunHyxel("export " + kind + " " + input + " " + dir.File(name));
    EXPECT_EQ(run.exitCode, 1);
    const std::string target = dir.File(name + "00000.bin");
    // The target appears twice: once as the file the line is about, and once inside the reason
    // that carries the system's text.
    EXPECT_NE(run.err.find(target + ": cannot create " + target + ": File name too long"),
              std::string::npos)
        << run.err;
  }
}

// Three mesh frames become one animated object, so the last frame is 2 and the vertex count is the
// fixture's 6. No camera was asked for, and the header says so.
TEST_F(MeshExportCommandTest, SequencesAndScenesWriteOneSDFile) {
  const std::string sd = dir.File("out/surf.sd");
  const auto run = RunHyxel("export sd " + dir.File("surf_00000.bin") + " " + sd + " --vertices");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "status: Ready\nwrote " + sd + "\n");
  auto stream = OpenSDStream(sd);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->file->header.lastFrame, 2);
  EXPECT_EQ(stream->file->header.hasCamera, 0);
  ASSERT_EQ(stream->objects.size(), 1u);
  EXPECT_EQ(stream->objects[0].vertexAnimated, 1);
  EXPECT_EQ(stream->objects[0].vertexCount, 6);

  // An imported scene: the objects below its reader and its camera go out again.
  SDFixture fixture;
  fixture.camera = true;
  fixture.lastFrame = 4;
  fixture.objects = {{"Box", 0, 4, 2, ""}, {"Wave", 1, 3, 1, ""}};
  WriteSDFixture(dir.File("scene.sd"), fixture);
  const std::string again = dir.File("out/again.sd");
  // Passing --camera 0 is what brings the scene's camera into the new file; the first export had
  // no such option and its header shows none.
  const auto scene = RunHyxel("export sd " + dir.File("scene.sd") + " " + again + " --camera 0");
  ASSERT_EQ(scene.exitCode, 0) << scene.err;
  stream = OpenSDStream(again);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->file->header.hasCamera, 1);
  EXPECT_EQ(stream->file->header.lastFrame, 4);
  // Checks the count before indexing, then that Box and Wave keep their order.
  ASSERT_EQ(stream->objects.size(), 2u);
  EXPECT_EQ(stream->objects[0].name, "Box");
  EXPECT_EQ(stream->objects[1].triangleCount, 1);
}

}  // namespace
}  // namespace hyxel::testing
