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
#endif
