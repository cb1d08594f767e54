#include "navigation/Navigator.h"

void Navigator::Step() { ++m_steps; }
