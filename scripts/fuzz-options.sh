# Sourced by the fuzz scripts: what every run of a target is given.

# The longest input a target is fed: a hive with any key below its root
# needs a third 4 KiB block, every other format fits in two.
fuzz_max_len() {
  if [[ "$1" == hive_load ]]; then echo 16384; else echo 8192; fi
}
