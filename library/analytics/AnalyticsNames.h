/*
 * Gives fixed texts for analytics names and keys, grouped into four structs by where each text is
 * used. Each constant is a compile-time pointer to a literal, so the header can be included in
 * many places without a separate definition. A text is unique within its struct but can recur in
 * another, so the struct is part of the choice.
 */
#pragma once
// The wire names of analytics events, parameter keys, user properties and session-bag keys. They are
// what the outside service receives: never change a value.
namespace TazuLabs::Analytics {

struct AnalyticsEventNames {
    static constexpr const char* FirstRunKey = "FirstRun";
    static constexpr const char* LevelStartKey = "Level_Start";
    static constexpr const char* LevelFailedKey = "Level_Fail";
    static constexpr const char* LevelCompleteKey = "Level_Compete"; // sic: the service knows it so
    static constexpr const char* EEDKey = "EED";
    static constexpr const char* XEDKey = "XED";
    static constexpr const char* IapKey = "IAP";
    static constexpr const char* SessionKey = "Session";
    static constexpr const char* FSShownKey = "FSShown";
    static constexpr const char* FSClosedKey = "FSClosed";
    static constexpr const char* RVShownKey = "RVShown";
    static constexpr const char* RVCompletedKey = "RVCompleted";
};

// All of these texts but "Duration" also stand in UserDataKeys. They are separate literals, so the
// compiler does not keep the two structs in step.
struct AnalyticsEventParamKeys {
    static constexpr const char* CohortKey = "Cohort";
    static constexpr const char* CurrentMoneyKey = "CurrentMoney";
    static constexpr const char* CurrentLevelKey = "CurrentLevel";
    static constexpr const char* TotalInGameTimeKey = "TotalInGameTime";
    static constexpr const char* DurationKey = "Duration";
};

// Constant names and texts differ in places: TotalFSImpressionKey is sent as "FSImpression" and
// CurrencyCodeKey as "Currency".
struct UserDataKeys {
    static constexpr const char* CohortKey = "Cohort";
    static constexpr const char* CurrentMoneyKey = "CurrentMoney";
    static constexpr const char* CurrentLevelKey = "CurrentLevel";
    static constexpr const char* TotalIAPSpentKey = "TotalIAPSpent";
    static constexpr const char* CurrencyCodeKey = "Currency";
    static constexpr const char* TotalInLevelTime = "TotalInLevelTime";
    static constexpr const char* TotalInGameTimeKey = "TotalInGameTime";
    static constexpr const char* TotalFSImpressionKey = "FSImpression";
    static constexpr const char* TotalRVImpressionKey = "RVImpression";
    // The same text as the event name RVCompletedKey, here used as a user property key.
    static constexpr const char* TotalRVCompletedKey = "RVCompleted";
    static constexpr const char* TotalSessionCountKey = "TotalSessionCount";
    static constexpr const char* UniqueDaysKey = "UniqueDays";
};

// Keep one value type per key. A bag holds each type in its own map, so a value stored with SetInt
// is not found by GetFloat, which then gives 0.
struct SessionDataKeys {
    static constexpr const char* SessionDurationKey = "SessionDuration";
    static constexpr const char* SessionPlaytimeKey = "SessionPlaytime";
    static constexpr const char* LevelsCompletedKey = "LevelsCompleted";
    static constexpr const char* MoneySpentKey = "MoneySpent";   // declared; nothing sets it
    static constexpr const char* MoneyEarnedKey = "MoneyEarned"; // declared; nothing sets it
    static constexpr const char* InterstitialCountKey = "InterstitialCount";
    static constexpr const char* RvImpressionCountKey = "RvImpressionCount";
    static constexpr const char* RvCompletedCountKey = "RvCompletedCount";
};

} // namespace TazuLabs::Analytics
