/* Steps the wall clock of a test program (see wall_clock_step.c). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/** Moves the wall clock by `seconds` (negative: back) from now on. */
void qv_test_step_wall_clock(long seconds);
/** Puts the wall clock back to the system's. */
void qv_test_reset_wall_clock(void);

#ifdef __cplusplus
}

namespace qv_test {

/// The wall clock moved by `seconds` while this object lives.
class wall_clock_stepped {
public:
    explicit wall_clock_stepped(long seconds) { qv_test_step_wall_clock(seconds); }
    ~wall_clock_stepped() { qv_test_reset_wall_clock(); }
    wall_clock_stepped(const wall_clock_stepped&) = delete;
    wall_clock_stepped& operator=(const wall_clock_stepped&) = delete;
};

}  // namespace qv_test
#endif
