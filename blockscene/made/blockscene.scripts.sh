# A program's facts for the scripts (scripts/pictures and
# scripts/measure-bare-debian), made by scripts/facts from its facts table
# and its settings (blockscene/facts.json, blockscene/settings.json;
# template scripts/viewer.scripts.sh.in).
facts_file='blockscene/facts.json'
settings_file='blockscene/settings.json'
# The window's title.
title='Snapshot of my Scene'
# Steps of one whole turn at the first speed, as the program adds them.
turn_steps=720
# Idle calls before the window's still, the orbit's first frame and the
# pages' pictures (settings: pictures.stillIdles).
still_idles=60
# Idle calls before the window's picture the icon is cut from (settings:
# pictures.iconIdles).
icon_idles=60
