#pragma once
// The programs' own label check under Xvfb: while a LabelLog lives, each program the test starts adds
// every text it draws cut by its box to a file (ORVANEL_LABEL_LOG), one line naming the window, the text
// and the boxes; Cut() reads what they wrote so far.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

class LabelLog {
public:
    explicit LabelLog(std::string file) : m_file(std::move(file))
    {
        if (const char* was = std::getenv(kVariable)) m_kept = was;
        std::remove(m_file.c_str());
        ::setenv(kVariable, m_file.c_str(), 1);
    }
    ~LabelLog()
    {
        if (m_kept) ::setenv(kVariable, m_kept->c_str(), 1);
        else ::unsetenv(kVariable);
    }
    LabelLog(const LabelLog&) = delete;
    LabelLog& operator=(const LabelLog&) = delete;

    /// Every line the programs wrote, empty while no label was cut.
    std::string Cut() const
    {
        std::ifstream in(m_file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    static constexpr const char* kVariable = "ORVANEL_LABEL_LOG";
    std::string m_file;
    std::optional<std::string> m_kept;
};
