#!/bin/sh
# Draws the program's pictures with ImageMagick: the 16 x 16 button glyphs,
# each with its greyed twin for the disabled state, the program icon (two
# mobile telephones) and the about box's two JPEG pictures. The output is
# committed; run this again only after changing a drawing:
#   sh resources/make-pictures.sh
set -eu
cd "$(dirname "$0")/pictures"

# Crisp 16 x 16 pixel art on a transparent ground.
glyph() { # name, then -draw arguments
    name=$1; shift
    convert -size 16x16 xc:none +antialias -stroke none "$@" "PNG32:$name.png"
    # Disabled: the dark strokes become grey with a white highlight below and
    # to the right; light fills disappear.
    convert "$name.png" -channel A -fx "a*(lightness<0.62)" +channel \
        -fill '#808080' -colorize 100 "PNG32:/tmp/harvelo-dark-$$.png"
    convert "PNG32:/tmp/harvelo-dark-$$.png" -fill white -colorize 100 "PNG32:/tmp/harvelo-light-$$.png"
    convert -size 16x16 xc:none \
        "/tmp/harvelo-light-$$.png" -geometry +1+1 -composite \
        "/tmp/harvelo-dark-$$.png" -geometry +0+0 -composite "PNG32:$name-disabled.png"
    rm -f "/tmp/harvelo-dark-$$.png" "/tmp/harvelo-light-$$.png"
}

# Import: a bar with a triangle pointing left at it.
glyph import \
    -fill '#000080' -draw 'rectangle 1,2 3,13' \
    -fill black -draw 'polygon 5,8 13,1 13,15' \
    -fill '#00C000' -draw 'polygon 7,8 12,4 12,12'

# Search: a play triangle in a square.
glyph search \
    -fill black -draw 'rectangle 1,1 14,14' \
    -fill '#C0C0C0' -draw 'rectangle 2,2 13,13' \
    -fill black -draw 'polygon 5,3 5,12 11,7' \
    -fill '#00A000' -draw 'polygon 6,5 6,10 9,7'

# Stop: a stop square in a square.
glyph stop \
    -fill black -draw 'rectangle 1,1 14,14' \
    -fill '#C0C0C0' -draw 'rectangle 2,2 13,13' \
    -fill black -draw 'rectangle 4,4 11,11' \
    -fill '#E00000' -draw 'rectangle 5,5 10,10'

# Save: a floppy disk.
glyph save \
    -fill black -draw 'polygon 1,1 14,1 14,14 3,14 1,12' \
    -fill '#000080' -draw 'polygon 2,2 13,2 13,13 3,13 2,12' \
    -fill white -draw 'rectangle 4,2 11,7' \
    -fill '#808080' -draw 'rectangle 5,3 10,3' -draw 'rectangle 5,5 10,5' \
    -fill '#C0C0C0' -draw 'rectangle 4,10 11,13' \
    -fill black -draw 'rectangle 8,11 9,12'

# Progress: a wristwatch.
glyph watch \
    -fill '#804000' -draw 'rectangle 5,0 10,15' \
    -fill black -draw 'circle 7,7 7,1' \
    -fill white -draw 'circle 7,7 7,2' \
    -fill black -draw 'rectangle 7,3 7,7' -draw 'rectangle 7,7 10,7' \
    -fill '#E00000' -draw 'point 7,11' \
    -fill '#808080' -draw 'rectangle 13,6 14,8'

# A hand holding a pencil (create, home page).
glyph pencil \
    -fill black -draw 'polygon 0,15 2,10 11,1 14,4 5,13' \
    -fill '#FFD000' -draw 'polygon 3,11 11,3 12,4 4,12' \
    -fill '#F0C090' -draw 'polygon 1,14 2,11 4,13' \
    -fill black -draw 'point 1,14' \
    -fill black -draw 'polygon 7,9 12,8 15,10 15,15 9,15 6,12' \
    -fill '#F0B080' -draw 'polygon 8,10 12,9 14,11 14,14 10,14 7,12' \
    -fill '#C08050' -draw 'rectangle 10,11 13,11' -draw 'rectangle 10,13 13,13'

# Build (the keyword list builder): a table whose rows are the category
# words (green) and whose columns are the search markers (yellow), every
# cell filled: each word with each marker.
glyph build \
    -fill black -draw 'rectangle 0,1 15,14' \
    -fill white -draw 'rectangle 1,2 14,13' \
    -fill '#FFD000' -draw 'rectangle 5,2 14,4' \
    -fill '#00C000' -draw 'rectangle 1,6 3,13' \
    -fill '#000080' -draw 'rectangle 1,2 3,4' \
    -fill black -draw 'rectangle 1,5 14,5' -draw 'rectangle 4,2 4,13' \
    -fill '#808080' -draw 'rectangle 5,9 14,9' -draw 'rectangle 9,6 9,13' \
    -fill '#C00000' -draw 'rectangle 6,7 7,7' -draw 'rectangle 11,7 12,7' \
    -draw 'rectangle 6,11 7,11' -draw 'rectangle 11,11 12,11'

# Merge: a hand with a pencil over a document.
glyph merge \
    -fill black -draw 'polygon 0,0 7,0 10,3 10,12 0,12' \
    -fill white -draw 'polygon 1,1 6,1 9,4 9,11 1,11' \
    -fill '#808080' -draw 'rectangle 2,4 7,4' -draw 'rectangle 2,6 7,6' -draw 'rectangle 2,8 5,8' \
    -fill black -draw 'polygon 6,15 7,12 13,6 15,8 9,14' \
    -fill '#FFD000' -draw 'polygon 8,12 13,7 14,8 9,13' \
    -fill black -draw 'polygon 10,12 13,11 15,12 15,15 11,15' \
    -fill '#F0B080' -draw 'polygon 11,13 13,12 14,13 14,14 12,14'

# About: a desktop computer.
glyph computer \
    -fill black -draw 'rectangle 1,0 14,10' \
    -fill '#C0C0C0' -draw 'rectangle 2,1 13,9' \
    -fill '#000080' -draw 'rectangle 3,2 12,8' \
    -fill '#00C0C0' -draw 'rectangle 4,3 8,4' \
    -fill black -draw 'rectangle 6,11 9,11' -draw 'rectangle 0,12 15,15' \
    -fill '#C0C0C0' -draw 'rectangle 1,13 14,14' \
    -fill '#00C000' -draw 'point 12,13'

# Exit: a film strip with a running figure.
glyph exit \
    -fill black -draw 'rectangle 0,0 5,15' \
    -fill white -draw 'rectangle 1,1 1,2' -draw 'rectangle 1,5 1,6' -draw 'rectangle 1,9 1,10' -draw 'rectangle 1,13 1,14' \
    -draw 'rectangle 4,1 4,2' -draw 'rectangle 4,5 4,6' -draw 'rectangle 4,9 4,10' -draw 'rectangle 4,13 4,14' \
    -fill '#E00000' -draw 'circle 11,2 11,0' \
    -draw 'polygon 9,4 12,4 12,9 10,9' \
    -draw 'polygon 12,5 15,7 14,8 12,7' \
    -draw 'polygon 10,5 7,8 8,9 10,7' \
    -draw 'polygon 10,9 12,9 9,14 7,14' \
    -draw 'polygon 11,9 12,9 15,12 14,13'

# The program icon: two mobile telephones, drawn large and scaled down. The
# drawing is made on a 96 x 96 grid; for the desktop's large icon the grid is
# magnified first, so the big picture is drawn sharp, not blown up.
phones() { # size
    grid=$(( ($1 + 95) / 96 ))
    convert -size "$((96 * grid))x$((96 * grid))" xc:none -antialias -affine "$grid,0,0,$grid,0,0" \
        -stroke black -strokewidth 3 \
        -fill '#2050C0' -draw 'roundrectangle 50,8 88,88 8,8' \
        -fill '#404040' -draw 'rectangle 78,0 84,10' \
        -stroke none -fill '#A0E0A0' -draw 'rectangle 57,20 81,44' \
        -fill white -draw 'circle 62,55 62,58' -draw 'circle 69,55 69,58' -draw 'circle 76,55 76,58' \
        -draw 'circle 62,65 62,68' -draw 'circle 69,65 69,68' -draw 'circle 76,65 76,68' \
        -draw 'circle 62,75 62,78' -draw 'circle 69,75 69,78' -draw 'circle 76,75 76,78' \
        -stroke black -strokewidth 3 \
        -fill '#404040' -draw 'roundrectangle 8,22 46,94 8,8' \
        -stroke none -fill '#C0F0C0' -draw 'rectangle 15,32 39,54' \
        -fill '#E0E0E0' -draw 'circle 20,64 20,67' -draw 'circle 27,64 27,67' -draw 'circle 34,64 34,67' \
        -draw 'circle 20,73 20,76' -draw 'circle 27,73 27,76' -draw 'circle 34,73 34,76' \
        -draw 'circle 20,82 20,85' -draw 'circle 27,82 27,85' -draw 'circle 34,82 34,85' \
        -resize "$1x$1" "PNG32:icon-$1.png"
}
phones 16
phones 32
phones 48
phones 256
convert icon-16.png icon-32.png icon-48.png ../harvelo.ico

# The about box's two JPEG pictures. JPEG because the about box decodes its
# pictures with libjpeg; -strip keeps the files free of dates and comments.
# The logo, 66 x 46: the two telephones on a pale blue tile, signal waves
# beside them.
convert -size 66x46 gradient:'#FFFFFF'-'#BCD0F0' \
    \( -size 96x96 xc:none -antialias -stroke black -strokewidth 3 \
        -fill '#2050C0' -draw 'roundrectangle 50,8 88,88 8,8' \
        -fill '#404040' -draw 'rectangle 78,0 84,10' \
        -stroke none -fill '#A0E0A0' -draw 'rectangle 57,20 81,44' \
        -stroke black -strokewidth 3 \
        -fill '#404040' -draw 'roundrectangle 8,22 46,94 8,8' \
        -stroke none -fill '#C0F0C0' -draw 'rectangle 15,32 39,54' \
        -resize 40x40 \) -geometry +4+3 -composite \
    -fill none -stroke '#E07000' -strokewidth 2 \
    -draw 'arc 30,9 50,37 -50,50' -draw 'arc 32,3 60,43 -50,50' \
    -stroke '#4060A0' -strokewidth 1 -draw 'rectangle 0,0 65,45' \
    -strip -quality 92 logo.jpg
# The credit banner, 188 x 18: the maker's name on a blue band.
convert -size 18x188 gradient:'#1040A0'-'#5080D0' -rotate 90 \
    -font Noto-Sans-CJK-SC -pointsize 11 -fill white -gravity center \
    -annotate +0+0 'Brimcoe 软件工作室  荣誉出品' \
    -strip -quality 92 banner.jpg
