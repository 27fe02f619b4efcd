/*
 * Checks the order in which a StateManager passes events to its states. Two recording states
 * append to one shared journal while a frame loop, a contact and a direct switch drive the
 * manager, and the finished journal is compared as a whole.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/timers/StateManager.h"
#include "platform/app/FrameLoop.h"
#include "platform/scene/GameObject.h"

using TazuLabs::IState;
using TazuLabs::StateManager;

namespace {

struct Journal {
    std::vector<std::string> lines;
};

struct RecordingState : IState {
    RecordingState(std::string n, Journal& j) : name(std::move(n)), journal(j) {}
    void EnterState(StateManager&) override { journal.lines.push_back(name + ".Enter"); }
    void UpdateState(StateManager& m) override {
        journal.lines.push_back(name + ".Update");
        // The exchange empties next before the switch runs, so each handover happens once.
        if (next) m.SwitchState(std::exchange(next, nullptr));
    }
    void OnContactBegin(StateManager&, const engine::Collision&) override {
        journal.lines.push_back(name + ".Contact");
    }
    std::string name;
    Journal& journal;
    std::shared_ptr<IState> next;
};

TEST(StateManager, ForwardsFirstFrameUpdatesContactsAndSwitches) {
    engine::Scene scene;
    engine::FrameLoop loop(scene);
    Journal j;
    auto a = std::make_shared<RecordingState>("A", j);
    auto b = std::make_shared<RecordingState>("B", j);
    auto& manager = scene.CreateObject("states").AddComponent<StateManager>();
    manager.SetCurrentState(a);
    a->next = b; // A hands over during its own update
    // A switch during A's update enters B at once, but B's first update waits for the second
    // frame.
    loop.Run(2, 0.1f);
    manager.OnCollisionEnter(engine::Collision{});
    manager.SwitchState(b); // the current state again: entered again
    const std::vector<std::string> expected{"A.Enter",  "A.Update",  "B.Enter",
                                            "B.Update", "B.Contact", "B.Enter"};
    EXPECT_EQ(j.lines, expected);
    // Clears the global pointer before the local scene is destroyed.
    engine::Scene::SetCurrent(nullptr);
}

} // namespace
