// STUB: replaced by the real LALR(1) generator.
