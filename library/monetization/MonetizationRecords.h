#pragma once
// The records that ad and purchase managers hand to their subscribers. Plain value types, any thread.
#include <string>

namespace TazuLabs {

// One ad impression.
struct AdInfo {
    std::string placement;    // where in the game the ad was shown
    std::string currencyCode; // currency of the revenue
    float revenue = 0;        // revenue of this impression, in that currency
};

// One finished purchase attempt, successful or not.
struct IAPPurchasingInfo {
    std::string id;           // product id
    bool isPurchased = false; // the purchase succeeded
    std::string failReason;   // why it failed; empty on success
    std::string placement;    // where in the game the purchase was started
    float price = 0;          // in currencyCode
    std::string currencyCode;
};

} // namespace TazuLabs
