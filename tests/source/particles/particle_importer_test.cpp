// The particle importer object in the reference host: picking files, parameters and their
// enabling, evaluation at document times, the shared frame cache, the material button.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugin/value_source.h"
#include "sequences/frame_cache.h"
#include "source/particles/particle_importer_ids.h"
#include "tests/source/particles/importer_fixture.h"

namespace hyxel::testing {
namespace {

using ParticleImporterTest = ImporterTest;

// Drives the importer object as a host would: numbered .bin frames go to disk, an importer picks
// one of them, parameters change, and the document is evaluated at chosen times before the
// object's container, particle group and messages are checked. Files written before the pick
// define the range it finds, so writing order matters. Set announces a change to the object, while
// a plain write through data() stays unannounced until a message is sent. Importers with the same
// name fill one group and share a frame cache through PI_SHARED_CACHE, so loops free their object
// before the next case.
TEST_F(ParticleImporterTest, PickingAFileFindsTheSequenceOrSaysWhyNot) {
  // Frames 10 and 11 are there for the scan: picking frame 12 must still give the range 10 to 12.
  // The HX_water_ frame 3 lies in the same folder and must not stretch that range down to 3.
  WriteFrame(11, Particles({1}));
  WriteFrame(10, Particles({1}));
  const std::string fluid = WriteFrame(12, Particles({1}));
  const std::string named = WriteFrame(3, Particles({1}), "HX_water_");
  const std::string mesh = dir.File("mesh_00001.bin");
  WriteFileBytes(mesh, {0xDA, 0xDA, 0xDA, 0xDA, 0, 0, 0, 0});
  const std::string odd = dir.File("odd_00001.bin");
  // Unlike the mesh file, an unreadable particle file is reported and yet accepted: the odd case
  // expects both the message and the new path in PI_FILE.
  WriteFileBytes(odd, {1, 2, 3, 4, 5});
  const std::string proxy = dir.File("cloud.PXY");  // never read by the check
  const std::string other = dir.File("cloud.abc");

  struct Case {
    std::string path;
    std::vector<std::string> messages;
    std::string file;  // PI_FILE afterwards
    std::string name;  // object name afterwards
    std::int32_t type;
  };
  // A refused pick leaves both PI_FILE and the object name at the fluid sequence. A name that
  // already starts with HX_ does not get the prefix twice: HX_water_00003.bin gives HX_water.
  const std::vector<Case> cases = {
      {named, {}, named, "HX_water", 0},
      {mesh,
       {"The selected .bin file belongs to a mesh sequence. Please select a particle .bin "
        "sequence!"},
       fluid,
       "HX_fluid",
       0},
      {odd, {"Invalid particle file: " + odd}, odd, "HX_odd", 0},
      {proxy, {}, proxy, "HX_cloud", 1},
      {other,
       {"Only .bin, .pxy or .hxc extension is accepted as particle file."},
       fluid,
       "HX_fluid",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new importer on the fluid sequence for every case, so that a refused pick has a known file
    // and name to fall back on.
    host::Node* op = AddImporter(fluid);
    ASSERT_EQ(op->name(), "HX_fluid");
    EXPECT_EQ(op->data().GetText(PI_SEQUENCE_NAME), "fluid");
    EXPECT_EQ(op->data().GetInt32(PI_FRAME_DIGITS), 5);
    EXPECT_EQ(op->data().GetInt32(PI_FIRST_FRAME), 10);
    EXPECT_EQ(op->data().GetInt32(PI_LAST_FRAME), 12);
    // Drops whatever the setup reported, so the comparison below sees only messages caused by the
    // second pick.
    host.ClearMessages();

    Pick(op, c.path);
    EXPECT_EQ(MessageTexts(), c.messages);
    for (const host::MessageBoxRecord& box : host.messageBoxes()) EXPECT_EQ(box.style, 48);
    EXPECT_EQ(op->data().GetText(PI_FILE), c.file);
    EXPECT_EQ(op->name(), c.name);
    EXPECT_EQ(op->data().GetInt32(PI_SEQUENCE_TYPE), c.type);
    host.Free(op);
  }
}

// With files 00010 and 00011 only the last digit differs, so the first guess is one digit and the
// zeros and the 1 before it stay in the name. Setting five digits must repeat the search and
// update name, sequence and range together.
TEST_F(ParticleImporterTest, NewFrameDigitsFindTheSequenceAgain) {
  WriteFrame(11, Particles({1}));
  host::Node* op = AddImporter(WriteFrame(10, Particles({1, 2})));
  EXPECT_EQ(op->data().GetInt32(PI_FRAME_DIGITS), 1);  // the name gives away one digit only
  EXPECT_EQ(op->name(), "HX_fluid_0001");
  Set(op, PI_FRAME_DIGITS, 5);
  EXPECT_EQ(op->name(), "HX_fluid");
  EXPECT_EQ(op->data().GetText(PI_SEQUENCE_NAME), "fluid");
  EXPECT_EQ(op->data().GetInt32(PI_FIRST_FRAME), 10);
  EXPECT_EQ(op->data().GetInt32(PI_LAST_FRAME), 11);
  EvaluateAt(10);
  // Frame 10 holds two particles and frame 11 one, so the count also shows which file was read.
  EXPECT_EQ(GroupIds().size(), 2u);

  // The group follows the object's name and display; a render notification is kept.
  op->SetName("HX_renamed");
  // Renaming alone sends the object no parameter message here. This change does, and afterwards
  // the group is found under the new name.
  Set(op, PI_DISPLAY, 1);
  host::Node* group = system().FindGroup("HX_renamed");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->data().GetInt32(HX_PARTICLE_GROUP_VIEW, -1), 0);
  Set(op, PI_DISPLAY, 0);
  // Read through the pointer fetched earlier: the display change must alter the existing group,
  // not replace it. Display 1 maps to view 0 and display 0 to view 6, and the fallback of -1 tells
  // a missing value from a stored 0.
  EXPECT_EQ(group->data().GetInt32(HX_PARTICLE_GROUP_VIEW, -1), 6);
  HxRenderNotification render{reinterpret_cast<HxDocument*>(&doc), 1};
  host.SendMessage(op, HX_MSG_RENDER_NOTIFICATION, &render);
  EXPECT_TRUE(op->data().GetBool(PI_RENDERING));
  render.start = 0;
  host.SendMessage(op, HX_MSG_RENDER_NOTIFICATION, &render);
  // The fallback is true, so this passes only if false was really stored and not merely left out.
  EXPECT_FALSE(op->data().GetBool(PI_RENDERING, true));
}

// The checks run straight after allocation, with no file picked and no evaluation, so every value
// seen comes from the object's own initialization.
TEST_F(ParticleImporterTest, AFreshObjectWritesEveryDefault) {
  host::Node* op = host.Alloc(kImporter);
  const host::Container& bc = op->data();
  EXPECT_EQ(bc.Type(PI_FILE), HX_VALUE_FILENAME);
  EXPECT_EQ(bc.GetText(PI_FILE), "");
  EXPECT_EQ(bc.GetInt32(PI_CORE_FRAMES), 5);
  EXPECT_EQ(bc.GetReal(PI_LOAD_PERCENT), 100.0);
  EXPECT_EQ(bc.GetReal(PI_LIFE), 1000.0);
  EXPECT_EQ(bc.GetReal(PI_SCALE), 1.0);
  EXPECT_EQ(bc.GetReal(PI_CIRCLE_RADIUS), 0.02);
  EXPECT_TRUE(bc.GetBool(PI_AUTO_RANGE));
  EXPECT_EQ(bc.GetInt32(PI_RENDER_SHAPE), 1);
  EXPECT_EQ(bc.GetReal(PI_RENDER_RADIUS), 5.0);
  // The cache is not attached at allocation; the pointer appears later, once the object is in use.
  EXPECT_FALSE(bc.Has(PI_SHARED_CACHE));
  // Relies on the ids being laid out in pairs: a mode is followed by its value at mode + 1, hence
  // the step of 2. Renumbering the ids would make this loop read unrelated parameters.
  for (std::int32_t mode = PI_VELOCITY_MODE; mode <= PI_ID_MODE; mode += 2) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(bc.Type(mode), HX_VALUE_INT32);
    EXPECT_EQ(bc.GetInt32(mode, -1), 0);
    const std::int32_t type = bc.Type(mode + 1);
    EXPECT_TRUE(type == HX_VALUE_VECTOR || type == HX_VALUE_INT32 || type == HX_VALUE_REAL);
  }
  EXPECT_EQ(bc.Type(PI_VORTICITY_VALUE), HX_VALUE_VECTOR);
  // The fallback differs from the expected zero vector, so a missing entry cannot pass for a
  // written default.
  ExpectNear(bc.GetVector(PI_VORTICITY_VALUE, {1, 1, 1}), {0, 0, 0}, 0.0);
  EXPECT_EQ(bc.Type(PI_NEIGHBORS_VALUE), HX_VALUE_INT32);
  EXPECT_EQ(bc.Type(PI_AGE_VALUE), HX_VALUE_REAL);
  const auto gradient = bc.GetGradient(PI_COLOR_GRADIENT);
  ASSERT_EQ(gradient.size(), 2u);
  EXPECT_EQ(gradient[0].color.z, 1.0);
  EXPECT_EQ(gradient[0].position, 0.0);
  EXPECT_EQ(gradient[1].color.x, 1.0);
  EXPECT_EQ(gradient[1].position, 1.0);
  EXPECT_EQ(gradient[1].bias, 0.5);
  host.Free(op);
}

TEST_F(ParticleImporterTest, ParametersAreEnabledByTheirSwitches) {
  host::Node* op = host.Alloc(kImporter);
  host::Container& bc = op->data();
  struct Case {
    std::int32_t id;
    std::int32_t switchId;
    std::int32_t switchValue;
    bool enabled;
  };
  const Case cases[] = {
      {PI_CORE_FRAMES, PI_CACHE_MODE, 0, false},
      {PI_CORE_FRAMES, PI_CACHE_MODE, 1, true},
      {PI_CORE_FRAMES, PI_CACHE_MODE, 2, false},
      {PI_FORCE_VALUE, PI_FORCE_MODE, 0, false},
      {PI_FORCE_VALUE, PI_FORCE_MODE, 1, true},
      {PI_ID_VALUE, PI_ID_MODE, 1, true},
      {PI_ID_VALUE, PI_ID_MODE, 2, false},
      {PI_CIRCLE_RADIUS, PI_DISPLAY, 2, true},
      {PI_CIRCLE_PLANE, PI_DISPLAY, 1, false},
      {PI_COLOR_PROPERTY, PI_DISPLAY, 1, true},
      {PI_COLOR_PROPERTY, PI_DISPLAY, 3, false},
      {PI_RANGE_MIN, PI_DISPLAY, 3, false},
      {PI_RANGE_MIN, PI_DISPLAY, 2, true},  // automatic range is off below
      {PI_COLOR_GRADIENT, PI_DISPLAY, 3, true},
      {PI_COLOR_GRADIENT, PI_DISPLAY, 0, false},
      {PI_COLOR_OPTIONS, PI_COLOR_PROPERTY, 0, false},
      {PI_COLOR_OPTIONS, PI_COLOR_PROPERTY, 7, true},
      {PI_FOUND_MAX, PI_DISPLAY, 1, false},
      {PI_RENDER_RADIUS, PI_RENDER_SHAPE, 2, true},
      {PI_RENDER_RADIUS, PI_RENDER_SHAPE, 10, false},
      {PI_RENDER_OBJECT, PI_RENDER_SHAPE, 10, true},
      {PI_FILE, PI_DISPLAY, 0, true},  // the host's default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " with " << c.switchId << " = " << c.switchValue);
    // The container is reused across cases, so display and automatic range go back to a known
    // state first. They must be set before the case's own switch, because many cases switch
    // PI_DISPLAY itself and would otherwise be overwritten.
    bc.SetInt32(PI_DISPLAY, 1);
    bc.SetBool(PI_AUTO_RANGE, false);
    bc.SetInt32(c.switchId, c.switchValue);
    // No message was sent after the writes above, so the answer has to come from the container's
    // values at the moment of asking.
    EXPECT_EQ(host.IsEnabled(op, c.id), c.enabled);
  }
  host.Free(op);
}

// A transfer happens when the document reaches a new frame number. The time left over within the
// frame moves each particle part of the way to the position its id has in the next file.
TEST_F(ParticleImporterTest, EvaluatesOnceAFrameAndStepsBetweenFrames) {
  std::vector<BinParticle> frame12 = Particles({1, 2});
  std::vector<BinParticle> frame13 = Particles({1, 2});
  frame13[0].position[0] += 1.0f;  // id 1 moves one unit along x
  // Without a partner in frame 13, id 2 has nothing to move toward and must stay at its frame 12
  // position at 0.49 s.
  frame13[1].id = 7;               // id 2 is gone from frame 13
  WriteFrame(13, frame13);
  host::Node* op = AddImporter(WriteFrame(12, frame12));

  doc.SetTime({49, 100});  // 0.49 s: frame 12 plus 0.01 s, a quarter of a frame
  doc.Execute();
  auto particles = GroupParticles();
  ASSERT_EQ(particles.size(), 2u);
  EXPECT_EQ(op->data().GetText(PI_LOADED_FILE), dir.File("fluid_00012.bin"));
  // One file unit is 100 host units here: id 1 goes from x 100 to 200 between the frames, and a
  // quarter of that gives 125.
  ExpectNear(particles[0]->position, {125.0, 110.0, 120.0});  // a quarter toward x + 1 unit
  ExpectNear(particles[1]->position, {200.0, 210.0, 220.0});

  // The same frame number again: no transfer, although the scale changed unannounced.
  op->data().SetReal(PI_SCALE, 2.0);
  // 0.495 s is frame 12.375, still frame 12. A new transfer would have moved x to 137.5 even
  // before applying the doubled scale, so an unchanged 125 proves that none took place.
  doc.SetTime({495, 1000});
  doc.Execute();
  ExpectNear(GroupParticles()[0]->position, {125.0, 110.0, 120.0});

  op->data().SetReal(PI_SCALE, 1.0);
  EvaluateAt(13);  // exactly on the frame: no step toward frame 14, which is missing anyway
  particles = GroupParticles();
  ASSERT_EQ(particles.size(), 2u);
  ExpectNear(particles[0]->position, {200.0, 110.0, 120.0});
  EXPECT_EQ(op->data().GetText(PI_LOADED_FILE), dir.File("fluid_00013.bin"));

  EvaluateAt(14);  // beyond the range without hold: no frame, the group empties
  EXPECT_TRUE(GroupParticles().empty());
  EXPECT_EQ(op->data().GetText(PI_LOADED_FILE), "");
  // An empty group is not enough: the particles must also have been handed back to the system.
  EXPECT_EQ(system().AllocatedCount(), 0);
}

TEST_F(ParticleImporterTest, CopiesShareOneCacheAndEachLetsGoOfIt) {
  WriteFrame(1, Particles({1, 2, 3}));
  host::Node* op = AddImporter(WriteFrame(0, Particles({1, 2, 3})));
  EvaluateAt(0);
  host::Node* copy = host.Copy(op);
  doc.InsertLast(copy);
  // The same frame as before: the original has already transferred it and only the copy has work
  // to do, which accounts for the second load.
  EvaluateAt(0);
  auto* holder = static_cast<SharedFrameCache*>(op->data().GetPointer(PI_SHARED_CACHE));
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(copy->data().GetPointer(PI_SHARED_CACHE), holder);
  EXPECT_EQ(holder->useCount, 2);
  // Alone, the first left the frame's records to its hand-over: the copy read it again.
  EXPECT_EQ(holder->cache.loadCount, 2);
  EXPECT_EQ(GroupIds().size(), 6u);  // both fill the group of their name
  EvaluateAt(1);
  EXPECT_EQ(holder->cache.loadCount, 3);  // shared, the frame keeps them: one read for both
  EXPECT_EQ(GroupIds().size(), 6u);

  host.Free(op);  // frees its particles and the shared group
  EXPECT_EQ(holder->useCount, 1);
  EXPECT_EQ(system().FindGroup("HX_fluid"), nullptr);
  // The three left belong to the copy. Freeing the original took the group away but must not take
  // particles another object still owns.
  EXPECT_EQ(system().AllocatedCount(), 3);
  // The files end at frame 1, so this evaluation shows no frame and the copy releases its three
  // particles by itself, before it is freed.
  EvaluateAt(2);  // the copy still plays, without the freed group
  EXPECT_EQ(system().AllocatedCount(), 0);
  host.Free(copy);
  EXPECT_EQ(system().AllocatedCount(), 0);
}

TEST_F(ParticleImporterTest, WithoutAParticleSystemItSaysSoOnce) {
  host::Document& bare = host.NewDocument({.fps = 25, .particleSystem = false, .folder = ""});
  host.SetActiveDocument(&bare);
  host::Node* op = host.Alloc(kImporter);
  bare.InsertLast(op);
  Pick(op, WriteFrame(0, Particles({1})));
  bare.Execute();
  // Moving to another frame keeps the second run from being skipped as a repeat, so the single
  // message below is due to the object remembering that it has reported.
  bare.SetFrame(1);
  bare.Execute();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                "HX Particle Importer can not be used because the particle system "
                                "is missing!"});
}

TEST_F(ParticleImporterTest, RunsItsGraphTagAtEveryTransfer) {
  host::Node* op = AddImporter(WriteFrame(0, Particles({1})));
  host::Node* graph = host.MakeTag(op, HX_TYPE_TAG_GRAPH, nullptr);
  EvaluateAt(0);
  // The sequence consists of frame 0 alone, so frame 3 has no particles to show. The graph must
  // run for this transfer too, and with the new time.
  EvaluateAt(3);
  EXPECT_EQ(graph->graphRuns(), 2);
  EXPECT_EQ(graph->lastGraphTime().numerator, 3);
}

TEST_F(ParticleImporterTest, TheMaterialButtonMakesOneParticleMaterial) {
  host::Node* op = AddImporter(WriteFrame(0, Particles({1})));
  HxButtonMessage press{PI_CREATE_MATERIAL};
  host.SendMessage(op, HX_MSG_BUTTON, &press);
  // The second press must find what the first one made: one material, one shader and one texture
  // tag are expected in total.
  host.SendMessage(op, HX_MSG_BUTTON, &press);
  ASSERT_EQ(doc.Materials().size(), 1u);
  host::Node* material = doc.Materials()[0];
  EXPECT_EQ(material->name(), "HX Particle Material");
  host::Node* shader = material->data().GetLink(HX_MATERIAL_COLOR_SHADER);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->type(), 1031723);
  EXPECT_EQ(doc.Shaders(), std::vector<host::Node*>{shader});
  ASSERT_EQ(op->Tags().size(), 1u);
  EXPECT_EQ(op->Tags()[0]->type(), HX_TYPE_TAG_TEXTURE);
  EXPECT_EQ(op->Tags()[0]->data().GetLink(HX_TEXTURE_TAG_MATERIAL), material);
}

// The ID channel is free for the user to fill, so it cannot serve to pair particles between
// frames. The cases fill it with the file id, one shared custom id or zero, and the same movement
// is expected throughout.
TEST_F(ParticleImporterTest, TheSubFrameStepFollowsTheFileIdWhateverTheIdChannelHolds) {
  std::vector<BinParticle> frame13 = Particles({1, 2});
  frame13[0].position[0] += 1.0f;  // id 1 moves one unit along x
  frame13[1].position[1] += 1.0f;  // id 2 one unit along y
  WriteFrame(13, frame13);
  const std::string first = WriteFrame(12, Particles({1, 2}));
  struct Case {
    const char* what;
    std::int32_t idMode;
    bool match;
  };
  const Case cases[] = {
      {"the file id in channel 11", MODE_FILE, false},
      {"a custom id in channel 11", MODE_CUSTOM, false},
      {"zero in channel 11", MODE_ZERO, false},
      {"a custom id with matching", MODE_CUSTOM, true},
      {"zero with matching", MODE_ZERO, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::Node* op = AddImporter(first);
    // Both particles get this id in the custom cases. Pairing by the channel would send the second
    // one after the first. These two writes are announced together by the Set below.
    op->data().SetInt32(PI_ID_VALUE, 1);  // a custom id that names the first particle
    op->data().SetInt32(PI_ID_MODE, c.idMode);
    Set(op, PI_MATCH_IDS, c.match);
    doc.SetTime({49, 100});  // a quarter of a frame after frame 12
    doc.Execute();
    const auto particles = GroupParticles();
    ASSERT_EQ(particles.size(), 2u);
    ExpectNear(particles[0]->position, {125.0, 110.0, 120.0});
    // Id 2 goes from y 210 to 310, so a quarter of the way is 235. Movement along a different axis
    // than id 1 makes a wrong pairing visible.
    ExpectNear(particles[1]->position, {200.0, 235.0, 220.0});
    host.Free(op);
  }
}

TEST_F(ParticleImporterTest, TheSubFrameStepFollowsAnIdWiderThan32Bits) {
  // 2^32 + 1 shares its low word with id 1: each still moves toward its own next position.
  std::vector<BinParticle> frame12 = Particles({1, 4294967297});
  for (BinParticle& p : frame12) p.age = 0.0f;
  std::copy_n(frame12[0].position, 3, frame12[1].position);
  // Both particles share y and z and differ only in x, 1 against 5 file units. If the ids were cut
  // to 32 bits, both would read as 1 and one would head for the other's position.
  frame12[1].position[0] = 5.0f;
  std::vector<BinParticle> frame13 = frame12;
  frame13[0].position[0] += 1.0f;
  frame13[1].position[1] += 1.0f;
  WriteFrame(13, frame13);
  const std::string first = WriteFrame(12, frame12);
  for (const bool match : {false, true}) {
    SCOPED_TRACE(match);
    host::Node* op = AddImporter(first);
    Set(op, PI_MATCH_IDS, match);
    doc.SetTime({49, 100});  // a quarter of a frame after frame 12
    doc.Execute();
    const auto particles = GroupParticles();
    ASSERT_EQ(particles.size(), 2u);
    ExpectNear(particles[0]->position, {125.0, 110.0, 120.0});
    ExpectNear(particles[1]->position, {500.0, 135.0, 120.0});
    host.Free(op);
  }
}

// The copy has already used the group when the original frees it, so it must notice the loss at
// its next transfer and not rely on what it found before.
TEST_F(ParticleImporterTest, ACopyMakesTheGroupAgainWhenTheOriginalFreedIt) {
  WriteFrame(1, Particles({4, 5}));
  host::Node* op = AddImporter(WriteFrame(0, Particles({1, 2, 3})));
  EvaluateAt(0);
  host::Node* copy = host.Copy(op);
  doc.InsertLast(copy);
  EvaluateAt(0);
  host.Free(op);  // frees the group the copies share
  ASSERT_EQ(system().FindGroup("HX_fluid"), nullptr);

  EvaluateAt(1);
  ASSERT_NE(system().FindGroup("HX_fluid"), nullptr);
  EXPECT_EQ(GroupIds().size(), 2u);
  // The three particles of frame 0 are gone and the two of frame 1 are in, which shows that the
  // copy still released its old ones although their group had vanished.
  EXPECT_EQ(system().AllocatedCount(), 2);
  host.Free(copy);
  EXPECT_EQ(system().AllocatedCount(), 0);
}

TEST_F(ParticleImporterTest, APathTooLongIsRefusedWithItsLength) {
  host::Node* op = AddImporter(WriteFrame(0, Particles({1})));
  host.ClearMessages();
  // 1 + 520 + 16 characters make 537, past the limit of 511. No such file exists, yet the length
  // is the only complaint, so it is checked before the file is.
  const std::string picked = "/" + std::string(520, 'd') + "/fluid_00000.bin";
  Pick(op, picked);
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"path too long: " + std::to_string(picked.size()) +
                                     " characters, at most 511"});
  EXPECT_EQ(op->data().GetText(PI_FILE), dir.File("fluid_00000.bin"));  // the sequence in use
  host.Free(op);
}

TEST_F(ParticleImporterTest, AGroupThatCannotBeAllocatedIsReportedAndMadeLater) {
  WriteFrame(1, Particles({4, 5}));
  // An allowance of 0 makes group allocation fail and -1 lifts the limit again. It has to be set
  // before the importer is added, or a group might already exist.
  system().SetGroupAllowance(0);
  host::Node* op = AddImporter(WriteFrame(0, Particles({1, 2, 3})));
  EvaluateAt(0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not allocate particle group!"});
  EXPECT_EQ(system().FindGroup("HX_fluid"), nullptr);

  system().SetGroupAllowance(-1);
  // Has to be another frame: repeating frame 0 would bring no transfer, and it is the transfer
  // that tries again to make the group.
  EvaluateAt(1);
  ASSERT_NE(system().FindGroup("HX_fluid"), nullptr);  // made and inserted at the transfer
  EXPECT_EQ(GroupIds().size(), 2u);
  host.Free(op);
  EXPECT_EQ(system().AllocatedCount(), 0);
}

TEST_F(ParticleImporterTest, ARangeLongerThanTheCacheIsNotedOnceAndStillPlays) {
  const std::int32_t past = kMaxCacheSlots + 2;  // a frame past the cache's slots
  host::Node* op = AddImporter(WriteFrame(0, Particles({1})));
  // Written after the import, so the pick finds frame 0 alone and the range is widened by hand
  // below. With 100000 slots this is frame 100002, which makes 100003 frames from 0 on.
  WriteFrame(past, Particles({4, 5}));
  Set(op, PI_LAST_FRAME, past);
  Set(op, PI_CACHE_MODE, CACHE_ALL_FRAMES);
  EvaluateAt(past);
  EXPECT_EQ(GroupIds().size(), 2u);
  // Going back to a frame inside the slots checks that cached and singly loaded frames can follow
  // each other.
  EvaluateAt(0);
  EXPECT_EQ(GroupIds().size(), 1u);
  Set(op, PI_LOAD_PERCENT, 50.0);  // sets the cache up again: the same note is not repeated
  const std::string note =
      "Particle importer: the All Frames range of 100003 frames is longer than the cache "
      "holds (100000): frames past file frame 99999 load one at a time, as in Current Frame";
  EXPECT_EQ(std::count(host.consoleLines().begin(), host.consoleLines().end(), note), 1);
  host.Free(op);
}

// One parameter, set and announced.
struct Setting {
  std::int32_t id;
  host::Value value;
};

TEST_F(ParticleImporterTest, PlaybackAndCacheParametersReachTheFrameCache) {
  // Forty particles leave room for a partial load to keep some and drop others.
  std::vector<std::int64_t> ids(40);
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::int64_t>(i) + 1;
  for (std::int32_t f = 1; f <= 9; ++f) WriteFrame(f, Particles(ids));
  const std::string first = WriteFrame(0, Particles(ids));
  std::int32_t halfCount = 0;  // what a read at 50 percent keeps
  {
    // The expected count comes from the reader itself, since the share kept need not be exactly
    // 20. The assertion that it is below 40 keeps the load percentage case from passing without
    // any thinning.
    auto handle = OpenParticleFile(first, false, SEQ_PARTICLE_BIN);
    ASSERT_EQ(ReadParticleFrame(handle.get(), 50.0f), 1);
    halfCount = LoadedParticleCount(handle.get());
    ASSERT_LT(halfCount, 40);
  }

  struct Case {
    const char* what;
    std::vector<Setting> setup;   // before the first evaluation
    std::int32_t before;          // host frame evaluated first; -1 for none
    std::vector<Setting> change;  // after it, announced in one message
    std::int32_t at;              // host frame evaluated last
    // The file frame is the host frame less the offset, so 5 with offset 2 shows 3 and 1 shows
    // none. Reverse counts from the end: in the range 0 to 9, host frame 2 shows 7. Hold keeps the
    // last frame played, which is 9, or 0 in reverse.
    std::int32_t shown;           // file frame it shows; -1 for none
    // Core Frames set to n gives 2n + 1 slots, so 2 gives 5 and 1 gives 3. All Frames takes one
    // per frame of the range, so 2 to 5 gives 4, and Current Frame has a single slot.
    std::int32_t slots;
    std::int64_t loads;  // since the cache was last set up
    std::int32_t particles;
  };
  const Case cases[] = {
      {"current frame", {}, -1, {}, 3, 3, 1, 1, 40},
      {"core frames",
       {{PI_CACHE_MODE, CACHE_CORE_FRAMES}, {PI_CORE_FRAMES, 2}},
       -1,
       {},
       3,
       3,
       5,
       5,
       40},
      {"all frames", {{PI_CACHE_MODE, CACHE_ALL_FRAMES}}, -1, {}, 3, 3, 10, 10, 40},
      {"a new window sets the cache up again",
       {{PI_CACHE_MODE, CACHE_CORE_FRAMES}},
       3,
       {{PI_CORE_FRAMES, 1}},
       4,
       4,
       3,
       3,
       40},
      {"a new mode sets the cache up again",
       {{PI_CACHE_MODE, CACHE_CORE_FRAMES}, {PI_CORE_FRAMES, 1}},
       3,
       {{PI_CACHE_MODE, CACHE_CURRENT_FRAME}},
       4,
       4,
       1,
       1,
       40},
      {"a new mode and range in one message set the cache up for the new range",
       {{PI_CACHE_MODE, CACHE_CORE_FRAMES}, {PI_CORE_FRAMES, 1}},
       3,
       {{PI_CACHE_MODE, CACHE_ALL_FRAMES}, {PI_FIRST_FRAME, 2}, {PI_LAST_FRAME, 5}},
       4,
       4,
       4,
       4,
       40},
      {"a new load percentage reads the frames again",
       {{PI_CACHE_MODE, CACHE_CORE_FRAMES}, {PI_CORE_FRAMES, 1}},
       0,
       {{PI_LOAD_PERCENT, 50.0}},
       0,
       0,
       3,
       3,
       halfCount},
      {"offset", {{PI_FRAME_OFFSET, 2}}, -1, {}, 5, 3, 1, 1, 40},
      {"offset before the first file", {{PI_FRAME_OFFSET, 2}}, -1, {}, 1, -1, 1, 0, 0},
      {"reverse", {{PI_REVERSE, true}}, -1, {}, 2, 7, 1, 1, 40},
      {"past the range", {}, -1, {}, 12, -1, 1, 0, 0},
      {"hold", {{PI_HOLD_LAST, true}}, -1, {}, 12, 9, 1, 1, 40},
      {"hold and reverse", {{PI_HOLD_LAST, true}, {PI_REVERSE, true}}, -1, {}, 12, 0, 1, 1, 40},
      // Frame 4 left its records to the hand-over: frozen, it is read once more, and kept.
      {"freeze", {}, 4, {{PI_FREEZE, true}}, 7, 4, 1, 2, 40},
  };
  // The first importer in a document makes the system's channels and evaluates time 0 once
  // on the way: let that happen before the cases count loads.
  host::Node* maker = AddImporter(first);
  EvaluateAt(3);
  host.Free(maker);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::Node* op = AddImporter(first);
    for (const Setting& s : c.setup) Set(op, s.id, s.value);
    if (c.before >= 0) EvaluateAt(c.before);
    // Plain writes, so that the object sees all changes at once. Announcing them one by one would
    // let it set the cache up for the new mode with the old range of ten frames.
    for (const Setting& s : c.change) op->data().Set(s.id, s.value);
    if (!c.change.empty()) host.SendMessage(op, HX_MSG_PARAMETERS_CHANGED);
    EvaluateAt(c.at);
    EXPECT_EQ(op->data().GetText(PI_LOADED_FILE), c.shown < 0 ? std::string() : FramePath(c.shown));
    const auto* holder = static_cast<SharedFrameCache*>(op->data().GetPointer(PI_SHARED_CACHE));
    // The cache is expected even where no frame is shown; those cases check that it has one slot
    // and has loaded nothing.
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->cache.slotCount, c.slots);
    EXPECT_EQ(holder->cache.loadCount, c.loads);
    EXPECT_EQ(static_cast<std::int32_t>(GroupIds().size()), c.particles);
    // Gives up the cache and the group, so the next case starts with its own setup and its
    // particle count is not added to this one's.
    host.Free(op);
  }
}

TEST_F(ParticleImporterTest, ACopyAttachingAloneSetsTheCacheUpForItsOwnParameters) {
  for (std::int32_t f = 1; f <= 9; ++f) WriteFrame(f, Particles({1, 2}));
  host::Node* op = AddImporter(WriteFrame(0, Particles({1, 2})));
  Set(op, PI_CACHE_MODE, CACHE_CORE_FRAMES);
  Set(op, PI_CORE_FRAMES, 2);
  Set(op, PI_FRAME_OFFSET, 1);
  // With offset 1, host frame 0 falls before the first file and shows nothing; the evaluation
  // still leaves the original attached to the cache.
  EvaluateAt(0);
  host::Node* copy = host.Copy(op);  // never told of its parameters
  auto* holder = static_cast<SharedFrameCache*>(op->data().GetPointer(PI_SHARED_CACHE));
  ASSERT_NE(holder, nullptr);
  host.Free(op);
  // The holder can still be read with no users left, so the cache outlives the objects and keeps
  // its old setup until somebody attaches.
  ASSERT_EQ(holder->useCount, 0);  // the copy is the first to attach again

  doc.InsertLast(copy);
  EvaluateAt(5);
  EXPECT_EQ(holder->useCount, 1);
  EXPECT_EQ(holder->cache.slotCount, 5);
  // Host frame 5 less the offset of 1 is file frame 4. This and the five slots from a window of 2
  // show that the copy's own parameters were applied, although no message announced them.
  EXPECT_EQ(holder->cache.firstCached, 4);
  EXPECT_EQ(copy->data().GetText(PI_LOADED_FILE), FramePath(4));
  EXPECT_EQ(GroupIds().size(), 2u);
  host.Free(copy);
}

}  // namespace
}  // namespace hyxel::testing
