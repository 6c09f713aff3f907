# The strip as bare Tk builds it: the yardstick for Orvanta's start-up
# (bench_startup_floor runs it with wish8.6 and XCOMPOSEFILE=/dev/null) and,
# from a Windows tclsh under Wine, for its memory (bench_strip_metrics).
# The same override-redirect window, canvas, text and shadow as the ticker at
# its defaults, the text standing at the left end (as the ticker's does when
# it scrolls to the right); no settings, no menu, no guard.
# Usage: wish8.6 tk_strip.tcl ?LOGO?   a logo picture of the strip's height,
# shown at the left end on a box of the background colour, as the ticker does.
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
.c create text 3 33 -text "WELCOME TO KV-9" -font $font -fill #333333 -anchor w
.c create text 0 30 -text "WELCOME TO KV-9" -font $font -fill white -anchor w
if {$argc > 0} {
    image create photo logo -file [lindex $argv 0]
    set w [image width logo]
    .c create rectangle 0 0 [expr {$w + 10}] 60 -fill black -outline ""
    .c create image 5 30 -image logo -anchor w
}
