// The engine's notes of what changed on objects, read by views that keep
// what they built from frame to frame.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"

using namespace rw;

namespace {

// What one read gave: whether the engine still had the notes, and a copy of them that does not
// depend on the engine's own storage.
struct Read {
  bool kept = false;
  std::vector<Engine::ObjectChange> changes;
};

// Plays the part of a view: asks for the notes since `from`, copies them if they were kept, and
// moves `from` past them so that the next call starts with newer ones.
Read read_from(const Engine& e, uint64_t& from) {
  const Engine::ObjectChange* first = nullptr;
  size_t count = 0;
  Read r;
  r.kept = e.changes_since(from, first, count);
  if (r.kept) r.changes.assign(first, first + count);
  from += count;
  return r;
}

TEST(ChangeNotes, MovesAndLookChangesAreNotedByObjectWithRunsOnOneObjectJoined) {
  Engine e;
  GameObject* a = e.create_object("A");
  GameObject* b = e.create_object("B");
  uint64_t from = e.changes_end();
  a->transform().set_local_position({1, 0, 0});
  a->transform().set_local_euler_angles({0, 90, 0});  // joined with the move before
  b->transform().set_local_position({0, 0, 0});        // the same bits: no change
  e.note_change(b, Engine::kLook);
  // Not joined with the earlier moves of `a`, because the note on `b` lies between them: only
  // neighbouring notes on the same object are joined. Hence three notes in all.
  a->transform().set_local_scale({2, 2, 2});
  const Read got = read_from(e, from);
  ASSERT_TRUE(got.kept);
  ASSERT_EQ(got.changes.size(), 3u);
  EXPECT_EQ(got.changes[0].object, a);
  EXPECT_EQ(got.changes[0].kinds, Engine::kMoved);
  EXPECT_EQ(got.changes[1].object, b);
  EXPECT_EQ(got.changes[1].kinds, Engine::kLook);
  EXPECT_EQ(got.changes[2].object, a);
}

TEST(ChangeNotes, AChangeAfterAViewReadIsNotJoinedToWhatItRead) {
  Engine e;
  GameObject* a = e.create_object("A");
  uint64_t from = e.changes_end();
  a->transform().set_local_position({1, 0, 0});
  // This read is what separates the two moves; without it they would be joined as a run on one
  // object.
  ASSERT_EQ(read_from(e, from).changes.size(), 1u);
  a->transform().set_local_position({2, 0, 0});
  const Read again = read_from(e, from);
  ASSERT_TRUE(again.kept);
  ASSERT_EQ(again.changes.size(), 1u) << "the second move is a note of its own";
  EXPECT_EQ(again.changes[0].object, a);
}

TEST(ChangeNotes, NotesAreKeptForAViewThatReadsOnceAFrameAndDroppedForOneThatLagsTwo) {
  Engine e;
  GameObject* a = e.create_object("A");
  // Both views start at the same position, but only `every_frame` is moved on in the loop;
  // `lagging` still asks for the first frame's notes after three frames.
  uint64_t every_frame = e.changes_end(), lagging = every_frame;
  for (int frame = 0; frame < 3; ++frame) {
    a->transform().set_local_position({float(frame + 1), 0, 0});
    e.step(1.0f / 60);
    const Read got = read_from(e, every_frame);
    ASSERT_TRUE(got.kept) << "frame " << frame;
    EXPECT_EQ(got.changes.size(), 1u) << "frame " << frame;
  }
  EXPECT_FALSE(read_from(e, lagging).kept) << "the first frame's notes are gone";
  // One past the end, so the engine has to refuse it instead of reporting an empty range.
  uint64_t ahead = e.changes_end() + 1;
  EXPECT_FALSE(read_from(e, ahead).kept) << "a position not reached yet";
}

}  // namespace
