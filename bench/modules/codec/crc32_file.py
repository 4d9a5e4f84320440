import sys, zlib
crc = 0
with open(sys.argv[1] + "/big.bin", "rb") as f:
    while block := f.read(1 << 20):
        crc = zlib.crc32(block, crc)
print("%08x" % crc)
