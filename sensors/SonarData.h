#pragma once
// Least form of the world's shared sonar conditions, held through a counted reference. The sensors
// subsystem fills in the conditions and their stream form.
#include <memory>

class SonarData {
public:
    SonarData() = default;
};

using SonarDataRef = std::shared_ptr<SonarData>;
