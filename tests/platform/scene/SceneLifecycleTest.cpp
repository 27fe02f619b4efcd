/*
 * Runs real scenes through the frame loop and checks which callbacks components receive, in what
 * order, and when destroyed objects stop being found. Most tests attach recorders that write
 * "label.Callback" lines to the fixture's journal, then compare what Take() returns. Take() also
 * empties the journal, so an expectation covers just the calls since the previous Take(). Outside
 * a construction batch, an active object's new component wakes inside AddComponent, while Start
 * and the updates need a Frame(). Destroy() hides its target at once but removes it at the end of
 * the frame, so a test must run a frame or RunEndOfFrame() before it counts what is left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Recorder.h"
#include "platform/app/FrameLoop.h"
#include "platform/core/Event.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;
using Lines = std::vector<std::string>;

namespace {

// GoogleTest builds a new fixture for each test, so no object or journal line carries over from
// one to the next.
class SceneTest : public ::testing::Test {
protected:
    // Time is static and shared by the whole process. Without the reset, frame numbers such as the
    // 31 in "seconds@31" would depend on which tests ran earlier.
    void SetUp() override { Time::Reset(); }
    void Frame() { loop.Step(1.0f / 60); }
    Journal journal; // outlives the scene, whose teardown still records
    Scene scene;
    // Must stay declared after the scene: members are built in declaration order and destroyed in
    // reverse, so the loop never refers to a scene that is not there.
    FrameLoop loop{scene};
};

TEST_F(SceneTest, CreationRunsAwakeEnableThenStartBeforeFirstUpdate) {
    GameObject& go = scene.CreateObject("A");
    go.AddComponent<Recorder>(journal, "a");
    // No frame has run yet, so both callbacks came from within AddComponent.
    EXPECT_EQ(journal.Take(), (Lines{"a.Awake", "a.OnEnable"}));
    Frame();
    const Lines first = journal.Take();
    // An ASSERT leaves the test here if it fails, which keeps front() and back() below off an
    // empty vector.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first.front(), "a.Start");
    EXPECT_EQ(first.back(), "a.LateUpdate");
    // Just the two ends and the Update count are checked, because how many FixedUpdate lines a
    // 1/60 s frame holds depends on the fixed step.
    EXPECT_EQ(std::count(first.begin(), first.end(), "a.Update"), 1);
}

TEST_F(SceneTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        Journal* j;
        bool done = false;
        explicit Spawner(Journal& journal) : j(&journal) {}
        void Update() override {
            if (done) return;
            done = true;
            // Adds to its own object while the frame is still handing out updates; the done flag
            // keeps later frames from adding another.
            gameObject().AddComponent<Recorder>(*j, "late");
        }
    };
    scene.CreateObject("S").AddComponent<Spawner>(journal);
    Frame();
    // The newcomer wakes on the spot but gets no Start, Update or LateUpdate in the frame that
    // created it.
    EXPECT_EQ(journal.Take(), (Lines{"late.Awake", "late.OnEnable"}));
    Frame();
    const Lines next = journal.Take();
    // The spawner writes nothing to the journal itself, so the first line belongs to the late
    // component.
    EXPECT_EQ(next[0], "late.Start");
    EXPECT_EQ(std::count(next.begin(), next.end(), "late.Update"), 1);
}

TEST_F(SceneTest, ExecutionOrderSortsUpdates) {
    // The higher order is created first on purpose: creation order would give b then a, and
    // sorting by -5 before 10 gives a then b.
    scene.CreateObject("B").AddComponent<Recorder>(journal, "b", 10);
    scene.CreateObject("A").AddComponent<Recorder>(journal, "a", -5);
    journal.Take();
    Frame();
    Lines updates;
    // The dot in the suffix matters: "a.FixedUpdate" and "a.LateUpdate" end in "Update" but not in
    // ".Update".
    for (const auto& l : journal.Take())
        if (l.ends_with(".Update")) updates.push_back(l);
    EXPECT_EQ(updates, (Lines{"a.Update", "b.Update"}));
}

TEST_F(SceneTest, ActivationRules) {
    GameObject& parent = scene.CreateObject("P");
    GameObject& child = scene.CreateObject("C", &parent.transform());
    // The child's own flag stays on; it is inactive through its parent alone.
    parent.SetActive(false);
    child.AddComponent<Recorder>(journal, "c");
    EXPECT_TRUE(journal.Take().empty()); // no Awake on an inactive object
    // The plain search passes over inactive objects, and the one given true includes them.
    EXPECT_EQ(scene.FindObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(scene.FindObjectOfType<Recorder>(true), nullptr);
    parent.SetActive(true);
    // The Awake held back while the object was inactive is delivered now, just ahead of OnEnable.
    EXPECT_EQ(journal.Take(), (Lines{"c.Awake", "c.OnEnable"}));
    child.SetActive(false);
    parent.SetActive(false);
    parent.SetActive(true); // the child stays inactive by its own flag
    // One line for three calls: the parent going off finds the child already disabled, and the
    // parent coming on does not override the child's flag.
    EXPECT_EQ(journal.Take(), (Lines{"c.OnDisable"}));
    Frame();
    EXPECT_TRUE(journal.Take().empty()); // no updates while inactive
    auto* rec = child.GetComponent<Recorder>();
    child.SetActive(true);
    rec->SetEnabled(false);
    rec->SetEnabled(true);
    // The first OnEnable comes from the object, the other two lines from the component's own
    // switch. Awake is not repeated.
    EXPECT_EQ(journal.Take(), (Lines{"c.OnEnable", "c.OnDisable", "c.OnEnable"}));
    // Moving under an inactive parent deactivates, moving back out activates.
    GameObject& off = scene.CreateObject("Off");
    off.SetActive(false);
    child.transform().SetParent(&off.transform());
    child.transform().SetParent(&parent.transform());
    EXPECT_EQ(journal.Take(), (Lines{"c.OnDisable", "c.OnEnable"}));
}

TEST_F(SceneTest, DestructionIsDeferredAndHandlesReadAbsent) {
    GameObject& parent = scene.CreateObject("P");
    GameObject& child = scene.CreateObject("C", &parent.transform());
    auto& rec = child.AddComponent<Recorder>(journal, "c");
    // Both handles are taken while their targets live, so the checks further down show them
    // turning absent, not merely starting empty.
    Handle<Recorder> handle(rec);
    Handle<GameObject> childHandle(child);
    Frame();
    journal.Take();
    struct Killer : Component {
        Handle<GameObject> target;
        void Update() override {
            // Once the parent is destroyed the handle gives null, so later updates do nothing. A
            // raw pointer would dangle here.
            if (auto* t = target.Get()) scene().Destroy(t);
        }
    };
    auto& killer = scene.CreateObject("K").AddComponent<Killer>();
    // Set before the first frame, so the target is in place by the killer's first Update.
    killer.target = Handle<GameObject>(parent);
    Frame(); // killer starts
    Frame(); // killer destroys the parent during Update
    const Lines lines = journal.Take();
    ASSERT_GE(lines.size(), 2u);
    // The last two lines are the teardown: removal comes after the frame's updates, with OnDisable
    // ahead of OnDestroy.
    EXPECT_EQ(lines[lines.size() - 2], "c.OnDisable");
    EXPECT_EQ(lines.back(), "c.OnDestroy");
    EXPECT_FALSE(handle);
    EXPECT_FALSE(childHandle);
    EXPECT_EQ(scene.Find("C"), nullptr);
    // A new object may reuse the slot; the old handle stays absent.
    GameObject& fresh = scene.CreateObject("Fresh");
    // Uses the same component type as the old handle, the case in which a reused slot could be
    // mistaken for the former target.
    fresh.AddComponent<Recorder>(journal, "f");
    EXPECT_EQ(handle.Get(), nullptr);
}

// Many siblings leaving in one frame (a child queued before its parent among them) leave the rest in
// their order, each gone from its parent's list.
TEST_F(SceneTest, DestroyingManySiblingsAtOnceKeepsTheOthersInOrder) {
    // Builds R0 to R9, with K0 to K5 under R1 and G under R4. R1 survives, so its child list can
    // still be read at the end.
    std::vector<GameObject*> roots;
    for (int i = 0; i < 10; ++i)
        roots.push_back(&scene.CreateObject("R" + std::to_string(i)));
    GameObject& parent = *roots[1];
    std::vector<GameObject*> kids;
    for (int i = 0; i < 6; ++i)
        kids.push_back(&scene.CreateObject("K" + std::to_string(i), &parent.transform()));
    GameObject& grandchild = scene.CreateObject("G", &roots[4]->transform());
    // Takes the first, a middle pair and the last root, so the removal has to cope with both ends
    // of the list and with gaps.
    for (int i : {0, 2, 4, 9})
        scene.Destroy(roots[i]);
    scene.Destroy(&grandchild); // queued after its destroyed parent
    // Queued out of sibling order, so the result must not depend on the order of the Destroy
    // calls.
    for (int i : {5, 0, 3})
        scene.Destroy(kids[i]);
    // Runs the removal step directly, without a whole frame.
    scene.RunEndOfFrame();
    auto names = [](const std::vector<Transform*>& list) {
        std::vector<std::string> out;
        for (Transform* t : list)
            out.push_back(t->gameObject().Name());
        return out;
    };
    EXPECT_EQ(names(scene.Roots()), (Lines{"R1", "R3", "R5", "R6", "R7", "R8"}));
    EXPECT_EQ(names(parent.transform().Children()), (Lines{"K1", "K2", "K4"}));
    // 17 objects were made; 4 roots, 3 kids and G, which goes with R4, leave 9.
    EXPECT_EQ(scene.ObjectCount(), 9u);
}

TEST_F(SceneTest, DestroyedComponentLeavesObjectAlive) {
    GameObject& go = scene.CreateObject("A");
    auto& rec = go.AddComponent<Recorder>(journal, "a");
    scene.Destroy(&rec);
    EXPECT_EQ(go.GetComponent<Recorder>(), nullptr); // reads as gone at once for searches
    scene.RunEndOfFrame();
    // There is no Start line because no frame ran between creation and removal.
    EXPECT_EQ(journal.Take(), (Lines{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_TRUE(go.Components().empty());
    EXPECT_NE(scene.Find("A"), nullptr);
}

TEST_F(SceneTest, ConstructionBatchAwakesDepthFirstAfterWholeTree) {
    // From here to EndConstruction() components are attached without waking, so the tree can be
    // finished first.
    scene.BeginConstruction();
    GameObject& root = scene.CreateObject("Root");
    root.AddComponent<Recorder>(journal, "root");
    GameObject& a = scene.CreateObject("A", &root.transform());
    GameObject& a1 = scene.CreateObject("A1", &a.transform());
    GameObject& b = scene.CreateObject("B", &root.transform());
    b.AddComponent<Recorder>(journal, "b");
    a1.AddComponent<Recorder>(journal, "a1");
    a.AddComponent<Recorder>(journal, "a");
    GameObject& first = scene.CreateObject("First", &root.transform());
    first.AddComponent<Recorder>(journal, "first", -100); // runs its creation step before all others
    EXPECT_TRUE(journal.Take().empty());
    scene.EndConstruction();
    const Lines lines = journal.Take();
    // Only the Awake lines are kept; how OnEnable falls between them is not pinned down here.
    Lines awakes;
    for (const auto& l : lines)
        if (l.ends_with(".Awake")) awakes.push_back(l);
    // Order -100 puts first ahead. The others share order 0 and wake in the order of their
    // AddComponent calls (root, b, a1, a), wherever they sit in the tree.
    EXPECT_EQ(awakes, (Lines{"first.Awake", "root.Awake", "b.Awake", "a1.Awake", "a.Awake"}));
}

TEST_F(SceneTest, ReparentingKeepsOrResetsWorldPlacement) {
    GameObject& p = scene.CreateObject("P");
    p.transform().SetPosition({10, 0, 0});
    p.transform().SetRotation(Euler(0, 90, 0));
    GameObject& c = scene.CreateObject("C");
    c.transform().SetPosition({0, 0, 5});
    // With true the world position is kept, so C stays at (0, 0, 5) although its new parent is at
    // x = 10 and turned by 90 degrees.
    c.transform().SetParent(&p.transform(), true);
    EXPECT_NEAR(Distance(c.transform().Position(), {0, 0, 5}), 0.0f, 1e-4f);
    // With false the local values are kept. For a root, local and world are the same, which is
    // what the next check compares.
    c.transform().SetParent(nullptr, false);
    EXPECT_NEAR(Distance(c.transform().Position(), c.transform().LocalPosition()), 0.0f, 1e-6f);
    c.transform().SetParent(&p.transform(), false);
    const Vector3 local = c.transform().LocalPosition();
    // Keeping the local position under a new parent moves the object in the world, to where the
    // parent's transform takes that local point.
    EXPECT_NEAR(Distance(c.transform().Position(), p.transform().TransformPoint(local)), 0.0f, 1e-4f);
    EXPECT_NEAR(Distance(c.transform().InverseTransformPoint(c.transform().Position()), Vector3(0)), 0.0f,
                1e-4f);
    GameObject& c2 = scene.CreateObject("C2", &p.transform());
    // C2 was added after C and would otherwise be second, so index 0 shows the move and C's index
    // 1 shows the shift.
    c2.transform().SetAsFirstSibling();
    EXPECT_EQ(c2.transform().SiblingIndex(), 0);
    EXPECT_EQ(c.transform().SiblingIndex(), 1);
    EXPECT_EQ(scene.Find("P/C"), &c);
    // P is already C's parent. The refused call changes nothing, so P stays a root.
    p.transform().SetParent(&c.transform()); // a cycle is refused
    EXPECT_EQ(p.transform().Parent(), nullptr);
}

TEST_F(SceneTest, FramePhasesRunInEngineOrder) {
    GameObject& go = scene.CreateObject("A");
    go.AddComponent<Recorder>(journal, "a");
    scene.AddHook(FramePhase::FixedStep, [&] { journal.Add("physics"); });
    scene.AddHook(FramePhase::Tweens, [&] { journal.Add("tweens"); });
    scene.AddHook(FramePhase::Render, [&] { journal.Add("render"); });
    struct Routine : Component {
        Journal* j;
        explicit Routine(Journal& journal) : j(&journal) {}
        // Each frame resumes this loop twice: after Update, writing "coroutine", and at the end of
        // the frame, writing "endOfFrame".
        Coroutine Loop() {
            for (;;) {
                co_await WaitForEndOfFrame();
                j->Add("endOfFrame");
                co_await NextFrame();
                j->Add("coroutine");
            }
        }
        void Start() override { StartCoroutine(Loop()); }
    };
    go.AddComponent<Routine>(journal);
    // The warm-up frame uses up the Start calls and leaves the routine waiting for the next frame,
    // so the measured frame begins with "coroutine" rather than its first wait.
    Frame();
    journal.Take();
    loop.Step(0.041f); // two fixed steps
    // The physics hook follows FixedUpdate within each step, instead of running once after both.
    // The routine resumes between Update and the tweens.
    EXPECT_EQ(journal.Take(), (Lines{"a.FixedUpdate", "physics", "a.FixedUpdate", "physics", "a.Update",
                                     "coroutine", "tweens", "a.LateUpdate", "render", "endOfFrame"}));
}

TEST_F(SceneTest, CoroutineTimingAndStopRules) {
    struct Waiter : Component {
        std::vector<std::string>* log;
        bool flag = false;
        Coroutine Seconds() {
            co_await WaitForSeconds(0.5f);
            // Writes the frame number into the line, so the expectation checks when the wait ended
            // as well as that it ended.
            log->push_back("seconds@" + std::to_string(Time::FrameCount()));
        }
        Coroutine Child() {
            co_await NextFrame();
            log->push_back("child");
        }
        Coroutine Parent() {
            // Awaiting another coroutine holds this one until the inner one has finished, hence
            // "child" before "parent".
            co_await Child();
            log->push_back("parent");
            // The condition reads a member through this, so the wait depends on the component
            // staying alive.
            co_await WaitUntil([this] { return flag; });
            log->push_back("until");
        }
    };
    std::vector<std::string> log;
    GameObject& go = scene.CreateObject("W");
    auto& w = go.AddComponent<Waiter>();
    // Must be set before a routine resumes, since they write through this pointer.
    w.log = &log;
    Frame(); // frame 1
    w.StartCoroutine(w.Seconds());
    w.StartCoroutine(w.Parent());
    // Runs frames 2 to 41, well past frame 31. "until" must still be missing, because the flag is
    // off.
    for (int i = 0; i < 40; ++i)
        Frame();
    // 0.5 s at 60 fps after frame 1: frame 31 is the first with time >= 1/60 + 0.5.
    EXPECT_EQ(log, (Lines{"child", "parent", "seconds@31"}));
    w.flag = true;
    Frame();
    EXPECT_EQ(log.back(), "until");

    // Realtime waits ignore the time scale; deactivation stops routines.
    struct Realtime : Component {
        int ticks = 0;
        Coroutine Tick() {
            for (;;) {
                co_await WaitForSecondsRealtime(0.1f);
                ++ticks;
            }
        }
    };
    Time::UseManualRealtime(true);
    auto& r = go.AddComponent<Realtime>();
    // Scaled time now stands still, so ticks can come from real time alone.
    Time::SetTimeScale(0);
    r.StartCoroutine(r.Tick());
    for (int i = 0; i < 13; ++i)
        Frame();
    // 13 frames are about 0.217 s, enough for two waits of 0.1 s; a third would need at least 18
    // frames.
    EXPECT_EQ(r.ticks, 2);
    // Turning the object off ends the routine, and turning it on again does not restart it.
    go.SetActive(false);
    go.SetActive(true);
    for (int i = 0; i < 20; ++i)
        Frame();
    // Twenty more frames, about 0.33 s, would have added ticks had the routine survived.
    EXPECT_EQ(r.ticks, 2);
    EXPECT_EQ(scene.RunningCoroutineCount(), 0u);
    // The scale belongs to Time, not to the scene, so it would outlast this test.
    Time::SetTimeScale(1);
}

TEST_F(SceneTest, LifecycleNotificationsReachActiveComponents) {
    scene.CreateObject("A").AddComponent<Recorder>(journal, "a");
    scene.CreateObject("B").AddComponent<Recorder>(journal, "b").gameObject().SetActive(false);
    // Drops the creation lines and B's OnDisable, leaving just the notifications to compare.
    journal.Take();
    loop.NotifyPause(true);
    loop.NotifyQuit();
    EXPECT_EQ(journal.Take(), (Lines{"a.Pause", "a.Quit"}));
}

TEST_F(SceneTest, SceneTeardownDestroysEverything) {
    // A scene of its own, because the fixture's cannot be destroyed in the middle of a test.
    auto scene2 = std::make_unique<Scene>();
    Journal j;
    scene2->CreateObject("A").AddComponent<Recorder>(j, "a");
    Handle<Recorder> h(scene2->FindObjectOfType<Recorder>());
    // Has to happen while j is alive: teardown writes to it, and j, declared later, would be
    // destroyed before scene2.
    scene2.reset();
    EXPECT_EQ(j.lines.back(), "a.OnDestroy");
    // The handle is read after its whole scene has gone and must still report absent.
    EXPECT_FALSE(h);
}

// ---- destroying a sub-tree: everything below reads as absent at once, removal waits for the end
// of the frame

struct ListedListener : Component {
    // Enters the component in the per-type list that scene.Listed() returns.
    ListedListener() { ListInScene<ListedListener>(); }
    int heard = 0;
    void Hear() { ++heard; }
};

// A root R (stays) > P (destroyed) > C > G, with a listed, subscribed component on C and on G.
TEST_F(SceneTest, EverythingBelowADestroyedObjectReadsAbsentAtOnce) {
    GameObject& root = scene.CreateObject("R");
    GameObject& parent = scene.CreateObject("P", &root.transform());
    GameObject& child = scene.CreateObject("C", &parent.transform());
    GameObject& grandchild = scene.CreateObject("G", &child.transform());
    auto& onChild = child.AddComponent<ListedListener>();
    auto& onGrandchild = grandchild.AddComponent<ListedListener>();
    Event<> event;
    // Two ways to subscribe, a member function and a lambda, both tied to an owner so that they
    // fall away with it.
    event.Subscribe(&onChild, &ListedListener::Hear);
    event.Subscribe(&onGrandchild, [&] { ++onGrandchild.heard; });
    const Handle<ListedListener> childComponent(onChild);
    const Handle<GameObject> childObject(child);
    const Handle<Transform> grandchildTransform(grandchild.transform());
    Frame();

    // Each probe answers whether the sub-tree can still be reached by one route. The same table is
    // run before and after the Destroy, so a route that never worked cannot pass as one that went
    // absent.
    const std::vector<std::pair<const char*, std::function<bool()>>> reads = {
        {"handle to a child's component", [&] { return childComponent.Get() != nullptr; }},
        {"handle to a child object", [&] { return childObject.Get() != nullptr; }},
        {"handle to a grandchild's transform", [&] { return grandchildTransform.Get() != nullptr; }},
        {"scene search by type", [&] { return scene.FindObjectOfType<ListedListener>() != nullptr; }},
        {"search from a living ancestor",
         [&] { return root.GetComponentInChildren<ListedListener>() != nullptr; }},
        {"search by path", [&] { return scene.Find("R/P/C/G") != nullptr; }},
        {"search by name", [&] { return scene.Find("G") != nullptr; }},
        {"per-type scene list", [&] { return !scene.Listed<ListedListener>().empty(); }},
        {"owner-bound callbacks",
         [&] {
             const int before = onChild.heard + onGrandchild.heard;
             event.Raise();
             return onChild.heard + onGrandchild.heard > before;
         }},
    };
    for (const auto& [what, present] : reads)
        EXPECT_TRUE(present()) << what << " before the Destroy";

    scene.Destroy(&parent);
    for (const auto& [what, present] : reads)
        EXPECT_FALSE(present()) << what << " right after the parent's Destroy";
    // The subscriptions are gone without an Unsubscribe call, as their owners lie below the
    // destroyed object.
    EXPECT_EQ(event.SubscriberCount(), 0u);
    EXPECT_EQ(scene.ObjectCount(), 4u) << "taken apart only at the end of the frame";

    Frame();
    for (const auto& [what, present] : reads)
        EXPECT_FALSE(present()) << what << " after the frame";
    EXPECT_EQ(scene.ObjectCount(), 1u);
    EXPECT_TRUE(root.transform().Children().empty());
}

// What joins a destroyed sub-tree before the end of the frame goes with it; what leaves it stays
// destroyed (it read as absent already, and its callbacks were dropped) and is removed all the same.
TEST_F(SceneTest, ObjectsJoiningOrLeavingTheTreeThatFrameGoWithIt) {
    GameObject& parent = scene.CreateObject("P");
    GameObject& leaving = scene.CreateObject("Leaving", &parent.transform());
    leaving.AddComponent<Recorder>(journal, "leaving");
    GameObject& outsider = scene.CreateObject("Outsider");
    auto& joining = outsider.AddComponent<Recorder>(journal, "joining");
    Frame();
    journal.Take();

    scene.Destroy(&parent);
    // Joins after the Destroy call, so the mark must reach objects that were not in the tree when
    // it was made.
    GameObject& created = scene.CreateObject("Created", &parent.transform());
    auto& late = created.AddComponent<Recorder>(journal, "late");
    auto& added = parent.AddComponent<Recorder>(journal, "added");
    outsider.transform().SetParent(&parent.transform());
    leaving.transform().SetParent(nullptr);
    // The casts to the common base let one list hold both objects and components.
    for (const Object* o : {static_cast<const Object*>(&created), static_cast<const Object*>(&late),
                            static_cast<const Object*>(&added), static_cast<const Object*>(&joining),
                            static_cast<const Object*>(&leaving)})
        EXPECT_TRUE(o->IsDestroying());
    EXPECT_EQ(scene.Find("Leaving"), nullptr);
    // Even the search that includes inactive objects must not return anything being destroyed.
    EXPECT_EQ(scene.FindObjectOfType<Recorder>(true), nullptr);
    EXPECT_EQ(journal.Take(), Lines{}) << "components added to a destroyed object never wake";

    Frame();
    EXPECT_EQ(scene.ObjectCount(), 0u);
    EXPECT_TRUE(scene.Roots().empty());
    Lines lines = journal.Take();
    // Sorted because the order between the two objects is not what is tested.
    std::sort(lines.begin(), lines.end());
    // "late" and "added" are missing altogether: having never woken, they get no OnDisable or
    // OnDestroy either.
    EXPECT_EQ(lines,
              (Lines{"joining.OnDestroy", "joining.OnDisable", "leaving.OnDestroy", "leaving.OnDisable"}));
}

// A component or child destroyed on its own, then again with its object: one OnDestroy each.
TEST_F(SceneTest, DestroyingTwiceOverDeliversOnDestroyOnce) {
    GameObject& parent = scene.CreateObject("P");
    GameObject& child = scene.CreateObject("C", &parent.transform());
    auto& own = parent.AddComponent<Recorder>(journal, "own");
    child.AddComponent<Recorder>(journal, "child");
    Frame();
    journal.Take();
    // The component and the child are each queued alone and then covered again by the parent's
    // Destroy.
    scene.Destroy(&own);
    scene.Destroy(&child);
    scene.Destroy(&parent);
    Frame();
    Lines lines = journal.Take();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"child.OnDestroy", "child.OnDisable", "own.OnDestroy", "own.OnDisable"}));
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

} // namespace
