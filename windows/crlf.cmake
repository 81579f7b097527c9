# A text file with Windows line ends: cmake -DIN=FILE -DOUT=FILE -P crlf.cmake
# (IN holds no @NAME@, so configure_file copies it as it is).
configure_file(${IN} ${OUT} @ONLY NEWLINE_STYLE CRLF)
