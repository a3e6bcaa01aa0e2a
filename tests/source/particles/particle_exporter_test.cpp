// The particle exporter run as a user runs it: the command opens its dialog, a script sets
// the gadgets and presses Export, and the written files are read back with the format
// reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/emitter.h"
#include "tests/source/particles/importer_fixture.h"

namespace hyxel::testing {
namespace {

// ExecuteCommand takes this id to open the exporter's dialog. The ids in the enum below address
// the gadgets in it, through Enter, EnterInt, Choose, Check and Press.
constexpr std::int32_t kExporter = 1026262;
enum : std::int32_t {
  kSource = 10103,
  kFolder = 10104,
  kName = 10105,
  kDigits = 10106,
  kFirst = 10107,
  kLast = 10108,
  kStep = 10109,
  kStatus = 10110,
  kExport = 10111,
  kCancel = 10112,
  kFluidName = 10113,
  kFps = 10115,
  kRadius = 10117,
  kMotion = 11000,
  // Choosing entry 11002 here gives files of version 9. A dialog left as it opens writes version
  // 12, as the round trip test expects.
  kVersion = 11001,
};

// Every value of a written record but its id, position and velocity, against the record
// the importer read.
void ExpectSameValues(const BinParticle& b, const BinParticle& a) {
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(b.force[k], a.force[k]);
    EXPECT_FLOAT_EQ(b.vorticity[k], a.vorticity[k]);
    EXPECT_FLOAT_EQ(b.normal[k], a.normal[k]);
    EXPECT_FLOAT_EQ(b.texture[k], a.texture[k]);
  }
  EXPECT_EQ(b.neighbors, a.neighbors);
  EXPECT_EQ(b.infobit, a.infobit);
  EXPECT_NEAR(b.age, a.age, 1e-4);
  EXPECT_FLOAT_EQ(b.isolation, a.isolation);
  EXPECT_FLOAT_EQ(b.viscosity, a.viscosity);
  EXPECT_FLOAT_EQ(b.density, a.density);
  EXPECT_FLOAT_EQ(b.pressure, a.pressure);
  EXPECT_FLOAT_EQ(b.mass, a.mass);
  EXPECT_FLOAT_EQ(b.temperature, a.temperature);
}

// Adds the exporter's side to the importer fixture: one helper drives the dialog, one fills in a
// usual range, and the others read back what was written. The host, the document and the temporary
// folder come from ImporterTest.
class ParticleExporterTest : public ImporterTest {
 protected:
  // Opens the exporter, lets `user` set gadgets, then presses `button`; answers the status.
  std::string RunExporter(const std::function<void(host::Dialog&)>& user,
                          std::int32_t button = kExport) {
    // Filled in by reference while the command runs the queued dialog, so the lambda has to be
    // queued before ExecuteCommand. It stays empty if no dialog opens.
    std::string status;
    host.dialogs().QueueModal([&](host::Dialog& d) {
      user(d);
      EXPECT_TRUE(d.Press(button));
      // Read after the press, so it holds the outcome of the export and not the text the dialog
      // opened with.
      status = d.Text(kStatus);
    });
    host.ExecuteCommand(kExporter);
    return status;
  }
  // The usual range and naming into the test folder.
  std::function<void(host::Dialog&)> Range(std::int32_t first, std::int32_t last, std::int32_t step,
                                           std::int32_t digits = 4, std::string name = "out") {
    // The arguments are captured by value because the returned function runs later, inside the
    // dialog, when the parameters of Range no longer exist.
    return [=, this](host::Dialog& d) {
      EXPECT_TRUE(d.Enter(kFolder, dir.path().string()));
      EXPECT_TRUE(d.Enter(kName, name));
      EXPECT_TRUE(d.EnterInt(kDigits, digits));
      EXPECT_TRUE(d.EnterInt(kFirst, first));
      EXPECT_TRUE(d.EnterInt(kLast, last));
      EXPECT_TRUE(d.EnterInt(kStep, step));
    };
  }
  // Uses EXPECT instead of ASSERT because a fatal gtest assertion can stand only in a function
  // returning void. The frame is read at 100 percent, so particle counts can be compared exactly.
  std::unique_ptr<BinParticleFile> Read(const std::string& file) {
    auto record = OpenBinParticleFile(dir.File(file), false);
    EXPECT_TRUE(record) << file;
    if (record) {
      EXPECT_EQ(ReadBinParticleFrame(record.get(), 100.0f), 1) << record->error;
    }
    return record;
  }
  std::vector<std::string> BinFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      // A prefix test: rfind from position 0 can match only at the start. It keeps the importer's
      // own fluid_ files, which share the folder, out of the list.
      if (name.rfind("out", 0) == 0) names.push_back(name);
    }
    // directory_iterator gives no particular order, and the tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The emitter comes without particles until SetEmitterParticles is called. Inserting at the end
  // makes the order of calls the order of the dialog's source menu.
  host::Node* AddEmitter(const std::string& name) {
    host::Node* emitter = host.Alloc(HX_TYPE_EMITTER);
    emitter->SetName(name);
    doc.InsertLast(emitter);
    return emitter;
  }
};

TEST_F(ParticleExporterTest, AnImportedSequenceComesBackWithEveryChannelValue) {
  const std::vector<BinParticle> original = Particles({3, 8, 21});
  for (std::int32_t frame = 1; frame <= 10; ++frame) WriteFrame(frame, original);
  AddImporter(WriteFrame(0, original));
  EvaluateAt(0);
  const std::string status = RunExporter(Range(0, 10, 5));
  EXPECT_EQ(status, "Ready");
  EXPECT_EQ(BinFiles(), (std::vector<std::string>{"out0000.bin", "out0005.bin", "out0010.bin"}));
  EXPECT_EQ(doc.time().numerator, 0);  // the document time is restored
  auto file = Read("out0005.bin");
  ASSERT_EQ(file->particles.size(), 3u);
  EXPECT_EQ(file->frame, 5);
  EXPECT_EQ(file->version, 12);
  EXPECT_EQ(file->name, "HX_fluid");
  EXPECT_EQ(std::filesystem::file_size(dir.File("out0005.bin")), 356u + 114u * 3u + 6u);
  for (std::size_t i = 0; i < original.size(); ++i) {
    const BinParticle& a = original[i];
    const BinParticle& b = file->particles[i];
    EXPECT_EQ(b.id, a.id);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(b.position[k], a.position[k], 1e-5);
      EXPECT_FLOAT_EQ(b.velocity[k], a.velocity[k]);
    }
    ExpectSameValues(b, a);
  }
  // The header statistics come from the same channels as the records.
  EXPECT_FLOAT_EQ(file->pressure[0], original[0].pressure);
  EXPECT_FLOAT_EQ(file->pressure[1], original[2].pressure);
  EXPECT_FLOAT_EQ(file->temperature[1], original[2].temperature);
  EXPECT_FLOAT_EQ(file->elapsedTime, 5.0f / 25.0f);
  EXPECT_EQ(file->fps, 25);
}

// Import a sequence, export the group, read the files back: every value comes back for the
// same id, whatever the order, the matching, the width of the ids or the file version.
TEST_F(ParticleExporterTest, ImportThenExportGivesEveryParticleBackById) {
  constexpr std::int64_t kWide = 5000000000;      // low word 705032704
  constexpr std::int64_t kAllLow = 4294967295;    // low word -1
  constexpr std::int64_t kHighFive = 4294967301;  // high word 1, low word 5
  constexpr std::int64_t kHighTwo = 8589934594;   // high word 2, low word 2
  using Frames = std::vector<std::vector<std::int64_t>>;
  struct Case {
    std::string name;
    bool matching;
    bool motion;  // velocities from the motion to the next frame
    std::int32_t version;
    Frames frames;  // the ids of frames 0 to 3, in file order
  } cases[] = {
      {"order changes", false, true, 12, {{1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {1, 3, 2}}},
      {"order changes, matched", true, true, 12, {{1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {1, 3, 2}}},
      {"ids come and go", false, false, 12, {{1, 2, 3}, {4, 2}, {2, 5, 1}, {1}}},
      {"ids come and go, matched", true, true, 12, {{1, 2, 3}, {4, 2}, {2, 5, 1}, {1}}},
      {"64-bit ids",
       false,
       true,
       12,
       {{kWide, -1, kAllLow, 7}, {7, kWide, kAllLow, -1}, {kAllLow, 7, -1, kWide}, {kWide}}},
      {"64-bit ids, matched",
       true,
       true,
       12,
       {{kHighFive, 3, kHighTwo}, {kHighTwo, kHighFive, 3}, {3, kHighTwo}, {kHighFive, 3}}},
      {"64-bit ids, version 9", false, false, 9, {{kWide, 7}, {7, kWide}, {kWide}, {7}}},
  };
  constexpr std::int32_t kFps = 25;
  // Particle k of frame f: the values of MakeBinParticle(k), moving along x from frame to frame.
  const auto particle = [](std::int64_t id, std::size_t k, std::int32_t frame) {
    BinParticle p = MakeBinParticle(static_cast<std::int64_t>(k) + 1);
    p.id = id;
    p.position[0] += 0.25f * static_cast<float>(frame) * static_cast<float>(k + 1);
    return p;
  };
  // The stored particle of `id` in frame f, by where the id sits in that frame's list.
  const auto stored = [&](const Frames& frames, std::int32_t f,
                          std::int64_t id) -> std::optional<BinParticle> {
    if (f >= static_cast<std::int32_t>(frames.size())) return std::nullopt;
    const auto& ids = frames[static_cast<std::size_t>(f)];
    // The particle of an id keeps its values from frame to frame: k is its place in frame 0,
    // or in the first frame that has it.
    for (const auto& first : frames) {
      const auto at = std::find(first.begin(), first.end(), id);
      if (at == first.end()) continue;
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) return std::nullopt;
      return particle(id, static_cast<std::size_t>(at - first.begin()), f);
    }
    return std::nullopt;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.ClearMessages();
    const std::string prefix = "rt" + std::to_string(&c - cases) + "_";
    for (std::int32_t f = 0; f < 4; ++f) {
      std::vector<BinParticle> particles;
      for (std::int64_t id : c.frames[static_cast<std::size_t>(f)]) {
        particles.push_back(*stored(c.frames, f, id));
      }
      WriteFrame(f, particles, prefix);
    }
    // Named HX_rt<case> after its files: its group has that name.
    host::Node* importer = AddImporter(FramePath(0, prefix));
    Set(importer, 1011, 3);  // the last frame
    Set(importer, 1057, c.matching);
    EvaluateAt(0);
    RunExporter([&](host::Dialog& d) {
      const auto entries = d.MenuEntries(kSource);
      const auto group = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.label == "HX_" + prefix.substr(0, prefix.size() - 1) + " (tp)";
      });
      ASSERT_NE(group, entries.end());
      EXPECT_TRUE(d.Choose(kSource, static_cast<std::int32_t>(group - entries.begin())));
      EXPECT_TRUE(d.Choose(kVersion, c.version == 9 ? 11002 : 11004));
      Range(0, 2, 1, 4, "out" + prefix)(d);
      EXPECT_TRUE(d.Check(kMotion, c.motion));
    });
    const bool cut = c.version == 9;
    EXPECT_EQ(MessageTexts(),
              cut ? std::vector<std::string>{"Particle id 5000000000 does not fit the 32-bit ids "
                                             "of a version 9 file: the files hold the low 32 bits "
                                             "of such ids. Version 12 files keep them whole."}
                  : std::vector<std::string>{});
    for (std::int32_t f = 0; f <= 2; ++f) {
      SCOPED_TRACE(f);
      const auto file = Read("out" + prefix + "000" + std::to_string(f) + ".bin");
      ASSERT_TRUE(file);
      const auto& ids = c.frames[static_cast<std::size_t>(f)];
      ASSERT_EQ(file->particles.size(), ids.size());
      for (const BinParticle& b : file->particles) {
        // Version 9 files keep the low 32 bits of each id.
        const auto id = std::find_if(ids.begin(), ids.end(), [&](std::int64_t i) {
          return (cut ? static_cast<std::int32_t>(i) : i) == b.id;
        });
        ASSERT_NE(id, ids.end()) << b.id;
        const BinParticle a = *stored(c.frames, f, *id);
        const std::optional<BinParticle> next = stored(c.frames, f + 1, *id);
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(b.position[k], a.position[k], 1e-4);
          const float velocity = !c.motion ? a.velocity[k]
                                 : next    ? (next->position[k] - a.position[k]) * kFps
                                           : 0.0f;
          EXPECT_NEAR(b.velocity[k], velocity, 1e-3) << *id;
        }
        ExpectSameValues(b, a);
      }
    }
  }
}

TEST_F(ParticleExporterTest, ParticlesPastTheirLifeSpanAreNotExported) {
  // The stored age grows with the id: id 995 is 1003 s old, past the life span of 1000 s.
  AddImporter(WriteFrame(0, Particles({3, 995, 8})));
  EvaluateAt(0);
  // All three particles still exist in the host, so the one missing from the file was left out by
  // the exporter and not by the importer.
  ASSERT_EQ(system().AllocatedCount(), 3);
  EXPECT_EQ(RunExporter(Range(0, 0, 1)), "Ready");
  auto file = Read("out0000.bin");
  ASSERT_EQ(file->particles.size(), 2u);
  EXPECT_EQ(file->particles[0].id, 3);
  EXPECT_EQ(file->particles[1].id, 8);
}

TEST_F(ParticleExporterTest, VelocityFromMotionStepsExactlyOneFrameAndPairsById) {
  std::vector<BinParticle> at0 = Particles({1, 2});
  std::vector<BinParticle> at1 = Particles({2, 1, 7});  // another order, one more particle
  at0[0].position[0] = 0.0f;
  at1[1].position[0] = 1.0f;  // particle 1 moves 100 host units in one frame
  at0[1].position[0] = 5.0f;
  at1[0].position[0] = 5.0f;  // particle 2 stands still
  WriteFrame(1, at1);
  host::Node* importer = AddImporter(WriteFrame(0, at0));
  // With matching the importer keeps a file id on one host particle; without it (its
  // default) host particles are made anew each frame in file order, so the exporter pairs
  // the particles by the id it writes, not by host id.
  for (const bool matching : {false, true}) {
    SCOPED_TRACE(matching);
    Set(importer, 1057, matching);
    EvaluateAt(0);
    RunExporter([&](host::Dialog& d) {
      Range(0, 0, 1)(d);
      EXPECT_TRUE(d.Check(kMotion, true));
    });
    auto file = Read("out0000.bin");
    ASSERT_EQ(file->particles.size(), 2u);
    EXPECT_EQ(file->particles[0].id, 1);
    EXPECT_FLOAT_EQ(file->particles[0].velocity[0], 25.0f);  // 100 x 25 fps x 0.01
    EXPECT_FLOAT_EQ(file->particles[0].position[0], 0.0f);
    EXPECT_EQ(file->particles[1].id, 2);
    EXPECT_FLOAT_EQ(file->particles[1].velocity[0], 0.0f);
    EXPECT_FLOAT_EQ(file->speed[1], 25.0f);
  }
}

TEST_F(ParticleExporterTest, EmittersExportTheirVisibleAliveParticlesWithScaledSpeeds) {
  host::Node* emitter = AddEmitter("spray");
  AddEmitter("empty");  // no particle tag: an empty frame
  std::vector<HxEmitterParticle> particles;
  for (int i = 0; i < 10; ++i) {
    const bool exported = i % 4 < 2;  // 1, 2, 5, 6, 9, 10 keep both bits
    // Position, velocity, age and flags. The particles to be left out carry one bit each: i = 2
    // and 6 only the alive bit, i = 3 and 7 only the other, so a check of a single bit would let
    // some through.
    particles.push_back({{100.0 * i, 0, 0},
                         {0, 200.0 * i, 0},
                         0.5 * i,
                         exported ? 3 : (i % 2 == 0 ? HX_EMITTER_PARTICLE_ALIVE : 1)});
  }
  SetEmitterParticles(host, *emitter, particles);
  RunExporter([&](host::Dialog& d) {
    EXPECT_EQ(d.MenuEntries(kSource)[0].label, "spray (emitter)");
    EXPECT_EQ(d.MenuEntries(kSource)[1].label, "empty (emitter)");
    EXPECT_EQ(d.MenuEntries(kSource).size(), 2u);  // no groups without an importer
    Range(3, 3, 1)(d);
    EXPECT_TRUE(d.Choose(kVersion, 11002));
  });
  auto file = Read("out0003.bin");
  std::vector<std::int64_t> ids;
  for (const BinParticle& p : file->particles) ids.push_back(p.id);
  // An id is the particle's place in the emitter counted from 1. Skipped particles leave gaps; the
  // rest are not renumbered.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 5, 6, 9, 10}));
  EXPECT_EQ(file->name, "spray");
  EXPECT_EQ(file->version, 9);  // the chosen version applies to the source already chosen
  EXPECT_EQ(std::filesystem::file_size(dir.File("out0003.bin")), 356u + 110u * 6u + 5u);
  // Record 2 is i = 4: 400 host units x 0.01 = 4, speed 800 x 0.01 = 8, age 0.5 x 4 = 2.
  EXPECT_FLOAT_EQ(file->particles[2].position[0], 4.0f);
  EXPECT_FLOAT_EQ(file->particles[2].velocity[1], 8.0f);
  EXPECT_FLOAT_EQ(file->particles[2].age, 2.0f);
  EXPECT_FLOAT_EQ(file->particles[2].viscosity, 3.0f);
  // Header speeds in the records' units: 0, ..., 18 and their mean.
  EXPECT_FLOAT_EQ(file->speed[0], 0.0f);
  EXPECT_FLOAT_EQ(file->speed[1], 18.0f);
  // The mean is 54 / 6 = 9. Left in host units, the largest speed would read 1800.
  EXPECT_FLOAT_EQ(file->speed[2], (0 + 2 + 8 + 10 + 16 + 18) / 6.0f);

  RunExporter([&](host::Dialog& d) {
    // Choosing a source not used before puts its name into the name gadget, so Range has to come
    // after this line to set the output name.
    EXPECT_TRUE(d.Choose(kSource, 1));
    EXPECT_EQ(d.Text(kName), "empty");
    Range(3, 3, 1, 4, "out_empty")(d);
  });
  auto empty = Read("out_empty0003.bin");
  EXPECT_EQ(empty->particleCount, 0);
  EXPECT_FLOAT_EQ(empty->speed[2], 0.0f);  // no mean over no particles
}

TEST_F(ParticleExporterTest, VersionNineFilesForANewSourceAndRatesBelowOne) {
  SetEmitterParticles(host, *AddEmitter("spray"), {{{0, 0, 0}, {0, 0, 0}, 0, 3}});
  // The run is cancelled, yet the version chosen in it is expected again below.
  RunExporter([&](host::Dialog& d) { EXPECT_TRUE(d.Choose(kVersion, 11002)); }, kCancel);
  // A document without stored records makes the source new again, now at version 9.
  doc.Settings(2).Remove(20000);
  RunExporter([&](host::Dialog& d) {
    EXPECT_EQ(d.Int(kVersion), 11002);
    Range(4, 4, 1)(d);
    EXPECT_TRUE(d.EnterInt(kFps, 0));
  });
  auto file = Read("out0004.bin");
  EXPECT_EQ(file->version, 9);
  EXPECT_EQ(std::filesystem::file_size(dir.File("out0004.bin")), 356u + 110u + 5u);
  // Frame 4 at a rate of 0 would divide by zero; the file gets an elapsed time of 0 instead.
  EXPECT_EQ(file->elapsedTime, 0.0f);
}

TEST_F(ParticleExporterTest, SettingsComeBackPerDocumentAndPerSource) {
  SetEmitterParticles(host, *AddEmitter("a"), {});
  SetEmitterParticles(host, *AddEmitter("b"), {});
  RunExporter(
      [&](host::Dialog& d) {
        Range(2, 8, 2, 3, "first")(d);
        EXPECT_TRUE(d.Enter(kFluidName, "water"));
        EXPECT_TRUE(d.EnterReal(kRadius, 0.5));
        // What was entered above belongs to source a; what follows is entered for source b.
        EXPECT_TRUE(d.Choose(kSource, 1));
        EXPECT_EQ(d.Text(kFluidName), "b");  // a new source starts from its name
        EXPECT_TRUE(d.Enter(kName, "second"));
      },
      kCancel);
  RunExporter(
      [&](host::Dialog& d) {
        // The dialog reopens on the source chosen last. Folder, range and digits were entered
        // under a and show under b too, while the fluid name and radius differ by source.
        EXPECT_EQ(d.Int(kSource), 1);
        EXPECT_EQ(d.Text(kName), "second");
        EXPECT_EQ(d.Text(kFolder), dir.path().string());
        EXPECT_EQ(d.Int(kFirst), 2);
        EXPECT_EQ(d.Int(kLast), 8);
        EXPECT_EQ(d.Int(kDigits), 3);
        EXPECT_TRUE(d.Choose(kSource, 0));
        EXPECT_EQ(d.Text(kFluidName), "water");
        EXPECT_DOUBLE_EQ(d.Real(kRadius), 0.5);
      },
      kCancel);
  const host::Container& stored = doc.Settings(2);
  // Two sources leave two records, 17 ids apart, whose first values are the source indices 0 and
  // 1. Nothing stands where a third would begin.
  EXPECT_EQ(stored.GetInt32(20000), 0);
  EXPECT_EQ(stored.GetInt32(20017), 1);
  EXPECT_FALSE(stored.Has(20034));
}

TEST_F(ParticleExporterTest, SourcesPastTheStoredRecordsStillExportAndSaySo) {
  // The document has room for 58 source records; the 59th source exports all the same.
  for (int i = 0; i < 59; ++i) {
    SetEmitterParticles(host, *AddEmitter("e" + std::to_string(i)),
                        {{{100.0 * i, 0, 0}, {0, 0, 0}, 0, 3}});
  }
  const std::string status = RunExporter([&](host::Dialog& d) {
    for (int i = 0; i < 59; ++i) EXPECT_TRUE(d.Choose(kSource, i));
    EXPECT_EQ(d.Text(kName), "e58");
    EXPECT_EQ(d.Text(kFluidName), "e58");
    Range(0, 0, 1, 4, "out")(d);
    EXPECT_TRUE(d.Enter(kFluidName, "last"));
  });
  EXPECT_EQ(status, "Ready");
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"The document keeps the export settings of 58 sources; "
                                     "those of e58 and of any further source are kept only "
                                     "until the dialog closes."});
  auto file = Read("out0000.bin");
  EXPECT_EQ(file->name, "last");
  ASSERT_EQ(file->particles.size(), 1u);
  EXPECT_FLOAT_EQ(file->particles[0].position[0], 58.0f);
  // The 58 stored records are intact and no 59th block runs into the flag keys.
  const host::Container& stored = doc.Settings(2);
  EXPECT_EQ(stored.GetInt32(20000 + 17 * 57), 57);
  EXPECT_EQ(stored.GetText(20000 + 17 * 57 + 2), "e57");
  EXPECT_FALSE(stored.Has(20000 + 17 * 58));
}

TEST_F(ParticleExporterTest, RefusedSettingsShowOneMessageAndWriteNothing) {
  SetEmitterParticles(host, *AddEmitter("spray"), {{{0, 0, 0}, {0, 0, 0}, 0, 3}});
  struct Case {
    // Where a lambda is used, Range runs first and the comma operator then overwrites one gadget;
    // the other way round, Range would put the valid value back.
    std::function<void(host::Dialog&)> user;
    std::string message;
  } cases[] = {
      {[&](host::Dialog& d) { Range(0, 1, 1)(d), d.Enter(kFolder, ""); },
       "Please set the folder of the particle sequence!"},
      {[&](host::Dialog& d) { Range(0, 1, 1)(d), d.Enter(kName, ""); },
       "Please set a name for the particle sequence!"},
      {Range(0, 1, 0), "Inc frame must be greater than zero!"},
      {Range(5, 1, 1), "The last frame must not be before the first frame!"},
      {Range(0, 1, 1, 11), "The frame digits must be between 0 and 10!"},
      {Range(0, 1, 1, -5), "The frame digits must be between 0 and 10!"},
      {Range(0, 1, 1, 4, std::string(500, 'n')),
       "The file name is too long: " + dir.path().string() + "/" + std::string(500, 'n')},
  };
  for (const Case& c : cases) {
    // The cases share one document and its stored settings. Range enters all six of its gadgets
    // again each time, so a refused value does not reach the next case.
    host.ClearMessages();
    RunExporter(c.user);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(BinFiles().empty());
  }
}

TEST_F(ParticleExporterTest, FramesThatCannotBeWrittenAreCountedNotReportedAsReady) {
  SetEmitterParticles(host, *AddEmitter("spray"), {{{0, 0, 0}, {0, 0, 0}, 0, 3}});
  // dir.File only builds the path. The folder is not created, so the settings are accepted and the
  // failure comes when a file is opened.
  const std::string missing = dir.File("no_such_folder");
  const std::string status = RunExporter([&](host::Dialog& d) {
    Range(0, 2, 1)(d);
    d.Enter(kFolder, missing);
  });
  // Frames 0, 1 and 2 are all tried, but only the first failure is spelled out. The same text goes
  // to the status and to a single message.
  const std::string expected = "3 of 3 frames were not written; the first: " + missing +
                               "/out0000.bin: cannot create " + missing +
                               "/out0000.bin: No such file or directory";
  EXPECT_EQ(status, expected);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{expected});
}

TEST_F(ParticleExporterTest, AFrameTheImporterCannotLoadIsCountedNotWrittenEmpty) {
  WriteFrame(2, Particles({1, 2}));  // frame 1 is missing from the sequence
  Set(AddImporter(WriteFrame(0, Particles({1, 2}))), 1011, 2);  // its last frame
  EvaluateAt(0);
  const std::string status = RunExporter(Range(0, 2, 1));
  const std::string expected =
      "1 of 3 frames were not written; the first: " + dir.File("out0001.bin") +
      ": the particle importer HX_fluid has no frame 1";
  EXPECT_EQ(status, expected);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{expected});
  EXPECT_EQ(BinFiles(), (std::vector<std::string>{"out0000.bin", "out0002.bin"}));
  const auto written = Read("out0002.bin");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->particles.size(), 2u);
}

TEST_F(ParticleExporterTest, ARangeEndingAtTheLargestFrameEnds) {
  SetEmitterParticles(host, *AddEmitter("spray"), {});
  // After 2147483646 a step of 2 would pass the largest 32-bit value, 2147483647, and a wrapped
  // counter would stay below the last frame. Ten digits are what this number fills.
  EXPECT_EQ(RunExporter(Range(2147483646, 2147483647, 2, 10)), "Ready");
  EXPECT_EQ(BinFiles(), (std::vector<std::string>{"out2147483646.bin"}));
}

}  // namespace
}  // namespace hyxel::testing
