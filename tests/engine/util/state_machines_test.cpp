#include <gtest/gtest.h>

#include "engine/kestrix.h"

namespace {

class StateMachines : public ::testing::Test {
protected:
    void SetUp() override {
        FreeStateMachineList();
        CreateStateMachineList();
    }
    void TearDown() override { FreeStateMachineList(); }

    // State names are compared by where their text lives, so each is one object.
    const char* idle = "idle";
    const char* walk = "walk";
    const char* run = "run";
};

TEST_F(StateMachines, InputsMoveTheMachineAlongItsTransitions) {
    int m = CreateStateMachine(idle);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(GetMachineState(m), idle);
    EXPECT_NE(AddMachineState(m, idle, 2), 0);
    EXPECT_NE(AddMachineState(m, walk, 1), 0);
    AddMachineTransition(m, idle, 1, walk);
    AddMachineTransition(m, walk, -7, idle);
    EXPECT_EQ(FeedMachineInput(m, 1), walk);
    EXPECT_EQ(FeedMachineInput(m, 1), walk);  // no transition for it: the state stays
    EXPECT_EQ(FeedMachineInput(m, -7), idle);
    EXPECT_EQ(GetMachineState(m), idle);
}

TEST_F(StateMachines, NamesAreTextIdentitiesNotCharacters) {
    char copy[] = "idle";  // the same characters elsewhere
    int m = CreateStateMachine(idle);
    AddMachineState(m, idle, 1);
    AddMachineState(m, walk, 1);
    AddMachineTransition(m, idle, 5, walk);
    AddMachineTransition(m, copy, 6, walk);  // no such state: ignored
    EXPECT_EQ(FeedMachineInput(m, 6), idle);
    SetMachineState(m, copy);
    EXPECT_EQ(FeedMachineInput(m, 5), nullptr);
}

TEST_F(StateMachines, UnknownStatesLeaveTheMachineWithoutOne) {
    int m = CreateStateMachine(idle);
    AddMachineState(m, idle, 1);
    AddMachineTransition(m, idle, 1, run);  // the target need not be a state
    SetMachineState(m, walk);               // never added
    EXPECT_EQ(GetMachineState(m), walk);
    EXPECT_EQ(FeedMachineInput(m, 1), nullptr);
    EXPECT_EQ(GetMachineState(m), nullptr);
    EXPECT_EQ(FeedMachineInput(m, 1), nullptr);
    SetMachineState(m, idle);
    EXPECT_EQ(FeedMachineInput(m, 1), run);
    EXPECT_EQ(FeedMachineInput(m, 1), nullptr);
    EXPECT_EQ(CreateStateMachine(nullptr), 2);
    EXPECT_EQ(FeedMachineInput(2, 0), nullptr);
}

TEST_F(StateMachines, FullTransitionSlotsAndDuplicateInputs) {
    int m = CreateStateMachine(idle);
    AddMachineState(m, idle, 2);
    AddMachineState(m, walk, 1);
    AddMachineState(m, run, 1);
    AddMachineTransition(m, idle, 1, walk);
    AddMachineTransition(m, idle, 1, run);  // the same input: the first one wins
    AddMachineTransition(m, idle, 2, run);  // both slots used: nothing changes
    EXPECT_EQ(FeedMachineInput(m, 2), idle);
    EXPECT_EQ(FeedMachineInput(m, 1), walk);
    // Capacity 0 is taken as 1; adding an existing state keeps the old one.
    AddMachineState(m, walk, 0);
    AddMachineTransition(m, walk, 3, run);
    AddMachineTransition(m, walk, 4, idle);
    EXPECT_NE(AddMachineState(m, walk, 5), 0);
    AddMachineTransition(m, walk, 4, idle);
    EXPECT_EQ(FeedMachineInput(m, 4), walk);
    EXPECT_EQ(FeedMachineInput(m, 3), run);
}

TEST_F(StateMachines, MachinesAreSeparateAndBadHandlesAreIgnored) {
    int a = CreateStateMachine(idle);
    int b = CreateStateMachine(walk);
    EXPECT_EQ(b, a + 1);
    AddMachineState(a, idle, 1);
    AddMachineTransition(a, idle, 1, walk);
    EXPECT_EQ(FeedMachineInput(b, 1), nullptr);  // b has no states at all
    EXPECT_EQ(FeedMachineInput(a, 1), walk);
    for (int bad : {0, -1, 3, 99}) {
        EXPECT_EQ(AddMachineState(bad, idle, 1), 0);
        AddMachineTransition(bad, idle, 1, walk);
        SetMachineState(bad, idle);
        EXPECT_EQ(GetMachineState(bad), nullptr);
        EXPECT_EQ(FeedMachineInput(bad, 1), nullptr);
    }
    FreeStateMachineList();
    EXPECT_EQ(CreateStateMachine(run), 1);
}

}  // namespace
