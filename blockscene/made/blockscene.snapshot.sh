# A program's facts for the snapshot check, made by scripts/facts from its
# facts table (template tests/packaging/snapshot.sh.in).
facts_file='blockscene/facts.json'
size=500x500
background_rgb='1 1 1'
stop_key='n'
# glColor3f triple:words:least pixels in the picture.
colours=(
    '0 0.8 1':'cyan cube':100
    '0.55 0.45 0.05':'brown cube':1000
)
