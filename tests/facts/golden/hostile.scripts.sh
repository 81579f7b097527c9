# A program's facts for the scripts (scripts/pictures and
# scripts/measure-bare-debian), made by scripts/facts from its facts table
# and its settings (hostile/facts.json, hostile/settings.json;
# template scripts/viewer.scripts.sh.in).
facts_file='hostile/facts.json'
settings_file='hostile/settings.json'
# The window's title.
title='Say "hi" & <b>bye</b>'
# Steps of one whole turn at the first speed, as the program adds them.
turn_steps=25
# Idle calls before the window's still, the orbit's first frame and the
# pages' pictures (settings: pictures.stillIdles).
still_idles=7
# Idle calls before the window's picture the icon is cut from (settings:
# pictures.iconIdles).
icon_idles=9
