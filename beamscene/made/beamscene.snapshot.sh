# A program's facts for the snapshot check, made by scripts/facts from its
# facts table (template tests/packaging/snapshot.sh.in).
facts_file='beamscene/facts.json'
size=600x600
background_rgb='0 0 0'
stop_key='j'
# glColor3f triple:words:least pixels in the picture.
colours=(
    '0.65 0 0.25':'crimson beams':972
    '1 0 0':'red pedestal bases':972
    '0 1 0':'green slabs':97
)
