# The strip as bare Tk builds it: the yardstick for Orvanta's start-up
# (bench_startup_floor runs it with wish8.6 and XCOMPOSEFILE=/dev/null) and,
# from a Windows tclsh under Wine, for its memory (bench_strip_metrics).
# The same override-redirect window, canvas, text and shadow as the ticker at
# its defaults; no settings, no menu, no guard.
package require Tk
set W [winfo screenwidth .]
wm title . "Text Ticker"
. configure -background black
wm overrideredirect . 1
wm geometry . ${W}x60+0+0
wm attributes . -topmost 1
canvas .c -height 60 -background black -highlightthickness 2 -highlightbackground #4a4a4a \
    -highlightcolor #6a6a6a -relief raised -borderwidth 0
pack .c -side top -fill x
set font {Helvetica 24 normal}
.c create text [expr {$W + 2}] 33 -text "WELCOME TO KV-9" -font $font -fill #333333 -anchor w
.c create text [expr {$W - 1}] 30 -text "WELCOME TO KV-9" -font $font -fill white -anchor w
