# What wayland-cpu.sh and desktops-cpu.sh share: each runs programs side by
# side, each program with its display server, and takes their CPU time over
# one span. Sourced; the caller sets pids (program, server, program,
# server...), fps_files (each program's -fps output, in the same order) and
# span (seconds).
hz=$(getconf CLK_TCK)

cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, clock ticks
ticks_so_far() { awk '/frames per second/ {sum += $(NF - 3)} END {printf "%d", sum}' "$1"; }

# measure_span: the CPU times (before, after) and the ticks (t0, t1) of
# every process and program at both ends of the span.
measure_span() {
    local p f
    before=(); for p in "${pids[@]}"; do before+=("$(cpu "$p")"); done
    t0=(); for f in "${fps_files[@]}"; do t0+=("$(ticks_so_far "$f")"); done
    sleep "$span"
    after=(); for p in "${pids[@]}"; do after+=("$(cpu "$p")"); done
    t1=(); for f in "${fps_files[@]}"; do t1+=("$(ticks_so_far "$f")"); done
}

# span_table NAME...: one row per program, its share of a core and its CPU
# time per tick, then its display server's; the ticks each made.
span_table() {
    local names=("$@") i n p s
    share() { awk -v c=$(($2 - $1)) -v t="$span" -v hz="$hz" 'BEGIN {printf "%5.2f%%", 100 * c / hz / t}'; }
    per_tick() { awk -v c=$(($2 - $1)) -v n="$3" -v hz="$hz" 'BEGIN {printf "%6.3f ms", 1000 * c / hz / n}'; }
    printf 'Turbo, 1024x768, 512 crawlers, %s s at each program'"'"'s own 40 ms pace (share of one core)\n' "$span"
    printf '%-34s %9s %11s %9s %11s\n' "" program "per tick" server "per tick"
    for i in "${!fps_files[@]}"; do
        n=$((t1[i] - t0[i])) p=$((2 * i)) s=$((2 * i + 1))
        printf '%-34s %9s %11s %9s %11s\n' "${names[i]}" "$(share "${before[p]}" "${after[p]}")" \
            "$(per_tick "${before[p]}" "${after[p]}" $n)" "$(share "${before[s]}" "${after[s]}")" \
            "$(per_tick "${before[s]}" "${after[s]}" $n)"
    done
    printf 'ticks in the span:'; for i in "${!fps_files[@]}"; do printf ' %d' $((t1[i] - t0[i])); done; echo
}
