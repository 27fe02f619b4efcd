// Programmer errors stop the program with a message naming the fix (assertions are compiled in for
// Debug and sanitizer builds; elsewhere these tests are skipped).
#include <gtest/gtest.h>

#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"

using namespace engine;

namespace {

class ContractDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SR_ASSERTS_ENABLED) GTEST_SKIP() << "assertions are compiled out of this build";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

struct Marker : Component {
    int value = 7;
};

TEST_F(ContractDeathTest, DereferencingADeadHandleStops) {
    Scene scene;
    auto& marker = scene.CreateObject("M").AddComponent<Marker>();
    Handle<Marker> handle(marker);
    EXPECT_EQ(handle->value, 7);
    scene.Destroy(&marker.gameObject());
    scene.RunEndOfFrame();
    EXPECT_EQ(handle.Get(), nullptr); // Get() is the way to ask
    EXPECT_DEATH((void)handle->value, "Handle dereferenced while its target is absent");
    EXPECT_DEATH((void)(*Handle<Marker>()).value, "Handle dereferenced while its target is absent");
}

struct Probe final : SceneService {
    explicit Probe(Scene&) {}
};

TEST_F(ContractDeathTest, AServiceTheSceneWasNotGivenStopsNamingItAndHowToAddIt) {
    Scene scene;
    EXPECT_EQ(scene.FindService<Probe>(), nullptr); // the optional lookup answers absent
    EXPECT_DEATH(scene.Service<Probe>(), "The scene has no Probe service: add it where the scene is built, "
                                         "before anything uses it \\(scene.AddService<Probe>\\(\\)\\)\n"
                                         ".*\n  at .*ContractDeathTest.cpp");
    Probe& added = scene.AddService<Probe>();
    EXPECT_EQ(&scene.Service<Probe>(), &added);
    EXPECT_DEATH(scene.AddService<Probe>(), "The scene has a Probe service already");
}

TEST_F(ContractDeathTest, FailedAssertionNamesTheMessageAndThePlace) {
    EXPECT_DEATH(SR_ASSERT(1 + 1 == 3, "arithmetic is broken"),
                 "Assertion failed: arithmetic is broken\n  1 \\+ 1 == 3\n  at .*ContractDeathTest.cpp");
}

// Without assertions a missing service is a logged error and the service is made then, so a
// player's game goes on.
TEST(ServiceFallback, AMissingServiceIsLoggedOnceAndCreated) {
    if (SR_ASSERTS_ENABLED) GTEST_SKIP() << "assertions stop the program instead";
    Scene scene;
    LogCapture capture;
    Probe& made = scene.Service<Probe>();
    EXPECT_TRUE(capture.HasFragment(LogLevel::Error, "The scene has no Probe service"));
    EXPECT_EQ(&scene.Service<Probe>(), &made);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
}

} // namespace
