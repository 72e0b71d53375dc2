"""MT64SeedSequence: the seed sequence of an MT64 seeded by an integer or keys, whose children are nodes of MT64's spawn tree (pure Python over varnel_streams' private tree calls)."""

import operator

import numpy as np
from numpy.random.bit_generator import ISpawnableSeedSequence, SeedSequence

__all__ = ["MT64SeedSequence"]

_DEEPEST = 31                 # depths 0 to 31; a node at 31 spawns no children
_MOST_CHILDREN = 2**27 - 1    # children a node hands out over all its calls
_TAG = 0x4D543634             # "MT64": generate_state's entropy is no plain SeedSequence's


def _streams():
    # Imported when called: this module is imported while varnel_streams is made.
    import varnel_streams
    return varnel_streams


def _entropy_of(entropy):
    """The seed as MT64 reads it: a Python int, or the keys as a read-only uint64 array."""
    if (isinstance(entropy, np.ndarray) and entropy.ndim == 0) or (
            not isinstance(entropy, np.ndarray) and hasattr(type(entropy), "__index__")):
        value = operator.index(entropy)
        _streams().MT64(value)    # MT64's refusal of a seed outside 0 to 2**64 - 1
        return value
    _streams().init_by_array(entropy)    # init_by_array's refusals of keys
    if isinstance(entropy, np.ndarray):
        keys = entropy.astype(np.uint64)
    else:
        keys = np.array([operator.index(k) for k in entropy], dtype=np.uint64)
    keys.flags.writeable = False
    return keys


def _root_start(entropy):
    vs = _streams()
    if isinstance(entropy, int):
        return vs.MT64(entropy).state_array
    return vs.init_by_array(entropy)


class MT64SeedSequence(ISpawnableSeedSequence):
    """MT64SeedSequence(entropy, spawn_key=(), n_children_spawned=0)

    A node of MT64's spawn tree: the stream of MT64(entropy), entropy an
    integer or a sequence of keys, and below it the child spawn_key[0] of that
    stream, its child spawn_key[1], and so on (indices from 1).  MT64(seq)
    starts at the node, as MT64.spawn would have made it, with
    n_children_spawned children handed out.  spawn(n) gives the next n
    children of the node at its start, on the count that MT64.spawn uses: an
    MT64 made from an integer, keys or such a sequence has one as _seed_seq,
    whose count is its state array's.  generate_state(n) gives the words of
    NumPy's SeedSequence of a tagged encoding of the seed and spawn_key, for
    bit generators of other kinds.  An MT64 that wraps a state array, and
    those of MT64.spawn and jumped, have a node without a seed (entropy
    None): its start is the array's state when it was wrapped, at the array's
    depth in its tree, and generate_state encodes that state."""

    __slots__ = ("_entropy", "_path", "_start", "_home", "_depth")

    def __init__(self, entropy, spawn_key=(), n_children_spawned=0):
        entropy = _entropy_of(entropy)
        path = tuple(operator.index(j) for j in spawn_key)
        if len(path) > _DEEPEST or not all(1 <= j <= _MOST_CHILDREN for j in path):
            raise ValueError(
                "varnel_streams: a spawn_key is at most 31 indices from 1 to 2**27 - 1, "
                f"not {spawn_key!r}")
        count = operator.index(n_children_spawned)
        if not 0 <= count <= (_MOST_CHILDREN if len(path) < _DEEPEST else 0):
            raise ValueError(
                "varnel_streams: n_children_spawned is from 0 to 2**27 - 1, and 0 at depth 31, "
                f"not {n_children_spawned!r}")
        vs = _streams()
        start = _root_start(entropy)
        for depth, j in enumerate(path):
            start, = vs._tree_children(start, depth, j - 1, 1)
        vs._take_children(start, count)
        self._set(entropy, path, start, start)

    def _set(self, entropy, path, start, home, depth=None):
        # home: the state array whose count is this node's, MT64's own or start.
        # depth: the start's in its tree; a seed's nodes are at len(path).
        self._entropy, self._path, self._start, self._home = entropy, path, start, home
        self._depth = len(path) if depth is None else depth

    @classmethod
    def _node(cls, entropy, path, start, home, depth=None):
        seq = cls.__new__(cls)
        seq._set(entropy, path, start, home, depth)
        return seq

    @property
    def entropy(self):
        """The seed: an int, or the keys as a tuple of ints; None for a node without a seed.

        Examples
        --------
        >>> import varnel_streams
        >>> varnel_streams.MT64SeedSequence(2026).entropy
        2026
        >>> varnel_streams.MT64SeedSequence([1, 2]).entropy
        (1, 2)
        """
        e = self._entropy
        return e if e is None or isinstance(e, int) else tuple(int(k) for k in e)

    @property
    def spawn_key(self):
        """The indices, from 1, of the children on the path from the seed's stream to this node.

        Examples
        --------
        >>> import varnel_streams
        >>> varnel_streams.MT64SeedSequence(2026).spawn(2)[1].spawn_key
        (2,)
        """
        return self._path

    @property
    def n_children_spawned(self):
        """The children the node has handed out, its count in the tree.

        Examples
        --------
        >>> import varnel_streams
        >>> seq = varnel_streams.MT64SeedSequence(2026)
        >>> _ = seq.spawn(3)
        >>> seq.n_children_spawned
        3
        """
        return _streams()._take_children(self._home, 0)

    def _start_place(self):
        """(state array at the node's start, its depth, children handed out), for MT64(self)."""
        if self._start is None:
            # An MT64's own sequence finds its start when first asked; two
            # threads may both find it, the same.
            self._start = _root_start(self._entropy)
        return self._start, self._depth, self.n_children_spawned

    def spawn(self, n_children):
        """The next n_children children of the node, taken from its count.

        Parameters
        ----------
        n_children : int
            The number of children, 0 or more.

        Returns
        -------
        children : list of MT64SeedSequence
            The children, each the node of the stream MT64.spawn would give.

        Raises
        ------
        ValueError
            A negative n_children.

        Examples
        --------
        >>> import varnel_streams
        >>> child = varnel_streams.MT64SeedSequence(2026).spawn(1)[0]
        >>> same = varnel_streams.MT64(2026).spawn(1)[0]  # MT64.spawn's first child
        >>> varnel_streams.MT64(child).random_raw() == same.random_raw()
        True
        """
        n = operator.index(n_children)
        if n < 0:
            raise ValueError("varnel_streams: n_children must not be negative")
        start, depth, _ = self._start_place()
        vs = _streams()
        first = vs._take_children(self._home, n)
        try:
            states = vs._tree_children(start, depth, first, n)
        except BaseException:
            vs._give_back_children(self._home, first, n)
            raise
        return [MT64SeedSequence._node(self._entropy, self._path + (first + i + 1,), s, s,
                                       depth + 1)
                for i, s in enumerate(states)]

    def generate_state(self, n_words, dtype=np.uint32):
        """The words of NumPy's SeedSequence of a tagged encoding of the seed and spawn_key, for
        bit generators of other kinds.

        Parameters
        ----------
        n_words : int
            The number of words.
        dtype : numpy.uint32 or numpy.uint64, optional
            The words' type.

        Returns
        -------
        state : ndarray
            The words.

        Examples
        --------
        >>> import numpy as np, varnel_streams
        >>> varnel_streams.MT64SeedSequence(2026).generate_state(2, np.uint64)
        array([17994612544334089776,  4940044806586667758], dtype=uint64)
        """
        e = self._entropy
        if e is None:
            # A node without a seed: its start's 312 words, position and depth
            # (not its count of children, which is no part of the stream).
            words, position = _words_of(self._start)
            keys = np.concatenate([words, np.array([position, self._depth], dtype=np.uint64)])
            kind = 2
        else:
            keys = np.array([e], dtype=np.uint64) if isinstance(e, int) else e
            kind = 0 if isinstance(e, int) else 1
        # The kind and the count first, each key as two words: no two seeds
        # share an encoding, trailing zero words included.
        head = np.array([_TAG, kind, len(keys) & 0xFFFFFFFF, len(keys) >> 32], dtype=np.uint32)
        words = np.concatenate([head, keys.astype("<u8").view("<u4").astype(np.uint32)])
        return SeedSequence(words, spawn_key=self._path).generate_state(n_words, dtype)

    def __reduce__(self):
        if self._entropy is None:
            words, position = _words_of(self._start)
            return _seedless_node, (words, position, self._depth, self._path,
                                    self.n_children_spawned)
        return MT64SeedSequence, (self._entropy, self._path, self.n_children_spawned)

    def __repr__(self):
        e = self.entropy
        seed = (f"entropy={list(e) if isinstance(e, tuple) else e}" if e is not None
                else f"entropy=None, a state array's at depth {self._depth}")
        return (f"MT64SeedSequence({seed}, spawn_key={self._path}, "
                f"n_children_spawned={self.n_children_spawned})")


MT64SeedSequence.__module__ = "varnel_streams"


def _bound(material, array):
    """The seed sequence of the MT64 made on `array` from `material`: an int, a
    read-only uint64 array of keys, or an MT64SeedSequence, whose node it shares."""
    if isinstance(material, MT64SeedSequence):
        return MT64SeedSequence._node(material._entropy, material._path,
                                      material._start_place()[0], array, material._depth)
    if not isinstance(material, np.ndarray):
        material = int(material)      # an int, or a subclass of it that __index__ gave
    return MT64SeedSequence._node(material, (), None, array)


def _wrapped(start, array, depth):
    """The node of an MT64 that wraps `array` (or of spawn's and jumped's):
    no seed; `start`, a copy of the array's state when wrapped, at `depth`."""
    return MT64SeedSequence._node(None, (), start, array, depth)


def _words_of(state_array):
    """A state array's 312 words and its position (element 312's counter), read
    in native order: the same values on a machine of either byte order."""
    a = np.array(state_array, dtype=np.uint64)
    return a[:312].copy(), int(a[312:].view(np.int32)[0])


def _seedless_node(words, position, depth, path, count):
    """A node without a seed, unpickled: on a new state array holding its start,
    which keeps its count."""
    depth, count = operator.index(depth), operator.index(count)
    if not 0 <= depth <= _DEEPEST or not 0 <= count <= _MOST_CHILDREN:
        raise ValueError("varnel_streams: MT64SeedSequence gave no place in a spawn tree")
    start = np.zeros(313, dtype=np.uint64)
    start[:312] = np.asarray(words, dtype=np.uint64)
    slot = start[312:].view(np.int32)
    slot[0] = operator.index(position)
    slot[1:].view(np.uint32)[0] = (depth << 27) | count
    _streams()._take_children(start, 0)        # a valid state array, or varnel's refusal
    return MT64SeedSequence._node(None, tuple(path), start, start, depth)
