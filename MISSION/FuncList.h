#pragma once
// A side's doctrine table: given numbered inputs it answers one of a set of allowed values. This form
// answers the value it was given (0 when none), whatever the inputs.
#include <cstdint>
#include <map>
#include <vector>

class FuncList {
public:
    /// The answer for the inputs (input number -> value) among the allowed ones; 0 when the set answer is
    /// not allowed.
    std::int32_t Evaluate(const std::map<int, std::int32_t>& inputs, const std::vector<std::int32_t>& allowed) const;
    void SetAnswer(std::int32_t answer) { m_answer = answer; }

private:
    std::int32_t m_answer = 0;
};
