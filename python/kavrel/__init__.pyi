import os
from typing import BinaryIO, Union

from ._kavrel import Animation as Animation, DecodeError as DecodeError, Frame as Frame, __version__ as __version__

def open(source: Union[str, os.PathLike[str], bytes, bytearray, memoryview, BinaryIO]) -> Animation: ...
