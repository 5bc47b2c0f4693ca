// Processor time of the whole process, for the benchmarks' shares of a core.
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace rendimiento {

// Processor time of the whole process, user and system, in microseconds.
inline std::int64_t cpu_us() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    auto us = [](const timeval& t) { return std::int64_t(t.tv_sec) * 1'000'000 + t.tv_usec; };
    return us(r.ru_utime) + us(r.ru_stime);
}

}  // namespace rendimiento
