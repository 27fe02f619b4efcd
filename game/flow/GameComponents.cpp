/*
 * Gathers the component types of the engine, the shared libraries and the game into one registry.
 * RegisterAllComponentTypes is the guarded way in: it runs the whole sequence once per process,
 * and its last step, RegisterGameComponents, registers the game's own types and calls the two
 * enemy registration functions. The long include list is there because each Register call names a
 * concrete class. A new game component that belongs to neither enemy function therefore takes two
 * edits here, its header and its Register line.
 */
#include "game/flow/GameComponents.h"

#include "library/analytics/RegisterAnalyticsComponents.h"
#include "library/eyesight/Register.h"
#include "library/monetization/DebugAdsManager.h"
#include "library/serialization/RegisterSerializationComponents.h"
#include "library/timers/TimerUpdater.h"
#include "library/utilities/TweenManualUpdater.h"
#include "platform/animation/AnimationComponents.h"
#include "platform/input/Register.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Register.h"
#include "platform/spline/Spline.h"
#include "platform/ui/Register.h"

#include "game/enemies/EnemyAnimationController.h"
#include "game/enemies/EnemyComponents.h"
#include "game/enemies/EnemyKillVisualEffects.h"
#include "game/enemies/SensesComponents.h"
#include "game/flow/CutSceneAnimationController.h"
#include "game/flow/CutSceneController.h"
#include "game/flow/GameConfigProvider.h"
#include "game/flow/GameManager.h"
#include "game/flow/GirlAnimationController.h"
#include "game/flow/GirlController.h"
#include "game/flow/GroupResetter.h"
#include "game/flow/Level.h"
#include "game/flow/LevelCompleteDetector.h"
#include "game/flow/LevelDataProvider.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelManager.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/flow/MessageTooltip.h"
#include "game/flow/SwipeTutorialHandController.h"
#include "game/flow/TutorialController.h"
#include "game/flow/WinAnimPlayer.h"
#include "game/flow/WinTextController.h"
#include "game/player/AnimationSpeedSetter.h"
#include "game/player/AvatarBones.h"
#include "game/player/CatchAndThrowController.h"
#include "game/player/HealthController.h"
#include "game/player/HealthVisualController.h"
#include "game/player/InputHandler.h"
#include "game/player/MouseInputController.h"
#include "game/player/Player.h"
#include "game/player/PlayerAnimationController.h"
#include "game/player/PlayerBloodSpriteController.h"
#include "game/player/PlayerIKController.h"
#include "game/player/PlayerMovement.h"
#include "game/player/RegdollController.h"
#include "game/player/ResettableJoystick.h"
#include "game/player/ShootingDirectionArrowController.h"
#include "game/player/SpeedCalculatorBasedOnMovement.h"
#include "game/player/TriggerEventHandler.h"
#include "game/presentation/BloodProjectorCreator.h"
#include "game/presentation/BloodSystem.h"
#include "game/presentation/BloodSystemController.h"
#include "game/presentation/BoundsUpdater.h"
#include "game/presentation/CameraAspectRatioScaler.h"
#include "game/presentation/CameraBounds.h"
#include "game/presentation/CameraDeadZoneHandler.h"
#include "game/presentation/CameraPositionModifierInBounds.h"
#include "game/presentation/CameraTargetUpdater.h"
#include "game/presentation/InGameLinearAbstractProgressBar.h"
#include "game/presentation/InGameRadialAbstractProgressBar.h"
#include "game/presentation/LevelProgressController.h"
#include "game/presentation/LevelText.h"
#include "game/presentation/MainPlayerProgressHandler.h"
#include "game/presentation/ProjectorController.h"
#include "game/presentation/Radar.h"
#include "game/presentation/RadarManager.h"
#include "game/presentation/RadarsController.h"
#include "game/presentation/RendererHighlighter.h"
#include "game/presentation/ScreenWrongActionFeedback.h"
#include "game/presentation/ShakeableTransform.h"
#include "game/presentation/SimpleCameraFollower.h"
#include "game/presentation/SoundManager.h"
#include "game/presentation/StoreNotice.h"
#include "game/presentation/UIController.h"
#include "game/presentation/VibrationManager.h"
#include "game/presentation/ViewManager.h"
#include "game/presentation/WorldBounds.h"
#include "platform/scene/ComponentRegistry.h"

// Has no guard of its own and relies on RegisterAllComponentTypes to run it once. The group
// comments are for reading only and have no effect on registration. Enemy types arrive in two
// batches, RegisterEnemyComponents in the middle and RegisterEnemySensesComponents at the end, so
// look in those functions too before adding an enemy type here.
void RegisterGameComponents() {
    using engine::ComponentRegistry;
    // flow
    ComponentRegistry::Register<GroupResetter>("GroupResetter");
    // RangeShooter reaches the player through this type's static Instance(), and holds fire while
    // it yields no player.
    ComponentRegistry::Register<MainPlayerProvider>("MainPlayerProvider");
    // RangeShooter and ShootConfigSetter read the configuration through its static Config(). On
    // null, the first falls back to a preparation time of 0.4 and the second leaves the gun as it
    // is.
    ComponentRegistry::Register<GameConfigProvider>("GameConfigProvider");
    ComponentRegistry::Register<GameManager>("GameManager");
    ComponentRegistry::Register<Level>("Level");
    ComponentRegistry::Register<LevelDataProvider>("LevelDataProvider");
    ComponentRegistry::Register<LevelLoader>("LevelLoader");
    ComponentRegistry::Register<LevelManager>("LevelManager");
    ComponentRegistry::Register<LevelCompleteDetector>("LevelCompleteDetector");
    ComponentRegistry::Register<WinAnimPlayer>("WinAnimPlayer");
    ComponentRegistry::Register<WinTextController>("WinTextController");
    ComponentRegistry::Register<GirlController>("GirlController");
    ComponentRegistry::Register<GirlAnimationController>("GirlAnimationController");
    ComponentRegistry::Register<MessageTooltip>("MessageTooltip");
    ComponentRegistry::Register<TutorialController>("TutorialController");
    ComponentRegistry::Register<SwipeTutorialHandController>("SwipeTutorialHandController");
    // The cut scene needs both this type and the next: the controller holds a handle to the
    // animation component and logs an error instead of flying when that handle is empty.
    ComponentRegistry::Register<CutSceneController>("CutSceneController");
    ComponentRegistry::Register<CutSceneAnimationController>("CutSceneAnimationController");
    // player
    ComponentRegistry::Register<Player>("Player");
    ComponentRegistry::Register<HealthController>("HealthController");
    ComponentRegistry::Register<HealthVisualController>("HealthVisualController");
    ComponentRegistry::Register<PlayerBloodSpriteController>("PlayerBloodSpriteController");
    ComponentRegistry::Register<MouseInputController>("MouseInputController");
    // The key leaves out the TazuLabs namespace, here and for the other TazuLabs types below. Keys
    // therefore have to differ even between classes that live in different namespaces.
    ComponentRegistry::Register<TazuLabs::InputHandler>("InputHandler");
    ComponentRegistry::Register<ResettableJoystick>("ResettableJoystick");
    ComponentRegistry::Register<PlayerMovement>("PlayerMovement");
    ComponentRegistry::Register<TazuLabs::SpeedCalculatorBasedOnMovement>("SpeedCalculatorBasedOnMovement");
    ComponentRegistry::Register<CatchAndThrowController>("CatchAndThrowController");
    ComponentRegistry::Register<TazuLabs::AnimationSpeedSetter>("AnimationSpeedSetter");
    ComponentRegistry::Register<PlayerAnimationController>("PlayerAnimationController");
    ComponentRegistry::Register<PlayerIKController>("PlayerIKController");
    // This type and the next are enemy types although they stand in the player group; they are
    // registered here and not in the senses batch.
    ComponentRegistry::Register<EnemyAnimationController>("EnemyAnimationController");
    // No header above carries this class's name, so its declaration comes in through another of
    // the included headers. Removing an include that seems unused can break this line.
    ComponentRegistry::Register<EnemyCameraShaker>("EnemyCameraShaker");
    ComponentRegistry::Register<TriggerEventHandler>("TriggerEventHandler");
    ComponentRegistry::Register<ShootingDirectionArrowController>("ShootingDirectionArrowController");
    // enemies
    RegisterEnemyComponents();
    // presentation
    ComponentRegistry::Register<UIController>("UIController");
    ComponentRegistry::Register<LevelText>("LevelText");
    ComponentRegistry::Register<LevelProgressController>("LevelProgressController");
    ComponentRegistry::Register<MainPlayerProgressHandler>("MainPlayerProgressHandler");
    ComponentRegistry::Register<TazuLabs::InGameLinearAbstractProgressBar>("InGameLinearAbstractProgressBar");
    ComponentRegistry::Register<TazuLabs::InGameRadialAbstractProgressBar>("InGameRadialAbstractProgressBar");
    ComponentRegistry::Register<ScreenWrongActionFeedback>("ScreenWrongActionFeedback");
    ComponentRegistry::Register<ViewManager>("ViewManager");
    ComponentRegistry::Register<VibrationManager>("VibrationManager");
    ComponentRegistry::Register<StoreNotice>("StoreNotice");
    ComponentRegistry::Register<WorldBounds>("WorldBounds");
    // Like EnemyCameraShaker, this provider has no include under its own name and depends on
    // another header for its declaration.
    ComponentRegistry::Register<AiBoundsProvider>("AiBoundsProvider");
    ComponentRegistry::Register<CameraBounds>("CameraBounds");
    ComponentRegistry::Register<CameraPositionModifierInBounds>("CameraPositionModifierInBounds");
    ComponentRegistry::Register<CameraDeadZoneHandler>("CameraDeadZoneHandler");
    ComponentRegistry::Register<BoundsUpdater>("BoundsUpdater");
    // CutSceneController disables this component for the length of the flight and enables it again
    // afterwards.
    ComponentRegistry::Register<SimpleCameraFollower>("SimpleCameraFollower");
    ComponentRegistry::Register<CameraTargetUpdater>("CameraTargetUpdater");
    ComponentRegistry::Register<ShakeableTransform>("ShakeableTransform");
    // Also declared in a header that bears another name.
    ComponentRegistry::Register<CameraShakeProvider>("CameraShakeProvider");
    ComponentRegistry::Register<RendererHighlighter>("RendererHighlighter");
    ComponentRegistry::Register<RadarManager>("RadarManager");
    ComponentRegistry::Register<BloodProjectorCreator>("BloodProjectorCreator");
    ComponentRegistry::Register<ProjectorController>("ProjectorController");
    ComponentRegistry::Register<BloodSystem>("BloodSystem");
    ComponentRegistry::Register<BloodSystemController>("BloodSystemController");
    ComponentRegistry::Register<CameraAspectRatioScaler>("CameraAspectRatioScaler");
    ComponentRegistry::Register<SoundManager>("SoundManager");
    ComponentRegistry::Register<Radar>("Radar");
    ComponentRegistry::Register<RadarsController>("RadarsController");
    // This type and the next come from the player headers, and the one after them from the enemy
    // headers, though all three are listed with the presentation types.
    ComponentRegistry::Register<AvatarBones>("AvatarBones");
    // The class and its key share this spelling. Changing the key would make it a different entry,
    // and a lookup by the present one would no longer find the type.
    ComponentRegistry::Register<RegdollController>("RegdollController");
    ComponentRegistry::Register<EnemyKillVisualEffects>("EnemyKillVisualEffects");
    // enemies
    RegisterEnemySensesComponents();
}

// Can be called from several places, since calls after the first return at once. The guard is a
// plain bool without a lock, so the calls must come from one thread.
void RegisterAllComponentTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work begins, so a call made from inside one of the steps below returns
    // instead of starting the sequence over. It also means that a sequence cut short by an
    // exception is not tried again.
    done = true;
    // The engine's seven groups come first, then the libraries, and the game's own types last.
    engine::RegisterInputComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterNavigationComponents();
    engine::RegisterRenderComponents();
    engine::RegisterUiComponents();
    engine::RegisterAnimationComponents();
    engine::RegisterSplineComponents();
    // This function and the next are in the global namespace, unlike the library functions after
    // them, which sit in TazuLabs or in namespaces nested in it.
    RegisterTimerComponents();
    RegisterUtilitiesComponents();
    TazuLabs::Serialization::RegisterSerializationComponents();
    TazuLabs::EyeSight::RegisterEyeSightComponents();
    TazuLabs::Analytics::RegisterAnalyticsComponents();
    TazuLabs::RegisterMonetizationComponents();
    // Comes last and brings in the enemy types as well, so they need no separate call here.
    RegisterGameComponents();
}
