[CCode (cheader_filename = "clock.h")]
namespace Clock {
    [CCode (cname = "clock_now")]
    public int64 now ();

    [Compact]
    [CCode (free_function = "clock_timer_free")]
    public class Timer {
        public Timer ();
        public double elapsed ();
        public void reset ();
    }
}
