#pragma once
// Weighted random choice over an ordered list of (value, weight) pairs. Weights are relative (they
// need not sum to 1). Value types; frame thread only for the random draws (engine random).
#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Random.h"

namespace TazuLabs::Probability {

struct ProbabilityValidator {
    static bool IsValidProbability(float probability) { return probability >= 0; }
    // Every weight is accepted (negative weights are not rejected); the hook stays for designers.
    static float Validate(float probability) { return probability; }
};

template <class T> class ProbabilityPair {
public:
    ProbabilityPair() = default;
    ProbabilityPair(std::string name, T value, float probability)
        : name(std::move(name)), _value(std::move(value)),
          _probability(ProbabilityValidator::Validate(probability)) {}

    const std::string& Name() const { return name; }
    const T& Value() const { return _value; }
    float Probability() const { return _probability; }
    void SetProbability(float probability) { _probability = ProbabilityValidator::Validate(probability); }

    // Equal when values and weights are equal.
    bool operator==(const ProbabilityPair& o) const {
        return _value == o._value && _probability == o._probability;
    }
    std::size_t Hash() const {
        const std::size_t a = std::hash<T>{}(_value), b = std::hash<float>{}(_probability);
        return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }

    std::string name; // display label only

private:
    T _value{};
    float _probability = 0;
};

template <class T> class ProbabilityHelper {
public:
    // Total of all weights (also kept in the cache of the last read).
    float Sum() const {
        float sum = 0;
        for (const auto& p : _probabilityPairs)
            sum += ProbabilityValidator::Validate(p.Probability());
        _sum = sum;
        return sum;
    }
    // A value drawn with r in [0, Sum] from the engine random.
    T GetRandomValue() const { return GetValueByProbability(engine::Random::Range(0.0f, Sum())); }
    // The first pair whose weight exceeds what remains of `probability`; T{} when none does.
    T GetValueByProbability(float probability) const {
        for (const auto& p : _probabilityPairs) {
            if (IsProbabilityMatching(p.Probability(), probability)) return p.Value();
            probability -= p.Probability();
        }
        return T{};
    }
    static bool IsProbabilityMatching(float probability, float value) { return value < probability; }

    void AddProbability(const T& value, float probability) {
        _probabilityPairs.emplace_back(std::string(), value, probability);
    }
    void AddProbability(const ProbabilityPair<T>& pair) {
        _probabilityPairs.push_back(pair);
        _probabilityPairs.back().SetProbability(pair.Probability());
    }
    // Sets the weight of the first pair with this value; std::out_of_range when there is none.
    void SetProbability(const T& value, float probability) { Find(value).SetProbability(probability); }
    void SetProbability(const ProbabilityPair<T>& pair) { SetProbability(pair.Value(), pair.Probability()); }
    bool HasProbabilityForValue(const T& value) const {
        return std::any_of(_probabilityPairs.begin(), _probabilityPairs.end(),
                           [&](const auto& p) { return p.Value() == value; });
    }
    // Weight of the first pair with this value; std::out_of_range when there is none.
    float GetProbability(const T& value) const {
        return const_cast<ProbabilityHelper*>(this)->Find(value).Probability();
    }
    template <class F> void Iterate(F&& action) const {
        for (std::size_t i = 0; i < _probabilityPairs.size(); ++i)
            action(_probabilityPairs[i], static_cast<int>(i));
    }
    bool HasAnyProbability() const {
        return std::any_of(_probabilityPairs.begin(), _probabilityPairs.end(),
                           [](const auto& p) { return p.Probability() > 0; });
    }

    // One pair per pair of a, matched by position: weight a + (b - a) * clamp(t, 0, 1).
    // b must have at least as many pairs as a (std::out_of_range otherwise).
    static ProbabilityHelper Lerp(const ProbabilityHelper& a, const ProbabilityHelper& b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        ProbabilityHelper out;
        for (std::size_t i = 0; i < a._probabilityPairs.size(); ++i) {
            const auto& pa = a._probabilityPairs[i];
            const auto& pb = b._probabilityPairs.at(i);
            out.AddProbability(pa.Value(), pa.Probability() + (pb.Probability() - pa.Probability()) * t);
        }
        return out;
    }
    // One pair per pair of a, matched by position: weight max(0, a + b).
    friend ProbabilityHelper operator+(const ProbabilityHelper& a, const ProbabilityHelper& b) {
        ProbabilityHelper out;
        for (std::size_t i = 0; i < a._probabilityPairs.size(); ++i) {
            const auto& pa = a._probabilityPairs[i];
            out.AddProbability(pa.Value(),
                               std::max(0.0f, pa.Probability() + b._probabilityPairs.at(i).Probability()));
        }
        return out;
    }

    const std::vector<ProbabilityPair<T>>& Pairs() const { return _probabilityPairs; }

private:
    ProbabilityPair<T>& Find(const T& value) {
        for (auto& p : _probabilityPairs)
            if (p.Value() == value) return p;
        throw std::out_of_range("ProbabilityHelper: no pair holds the requested value");
    }

    std::vector<ProbabilityPair<T>> _probabilityPairs;
    mutable float _sum = 0;
};

} // namespace TazuLabs::Probability
