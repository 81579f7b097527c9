# A program's facts for the snapshot check, made by scripts/facts from its
# facts table (template tests/packaging/snapshot.sh.in).
facts_file='hostile/facts.json'
size=640x480
background_rgb='0 0.25 1'
stop_key=''\'''
# glColor3f triple:words:least pixels in the picture.
colours=(
    '1 0 0':'it'\''s "odd" \ <red> & $x':154
)
