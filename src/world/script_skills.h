// Martial arts as the scripts see them: whether an art behaves specially,
// and its rich-text description.
#pragma once

// True when the art is a status, light or internal art (the collections
// S所有状态技能, S所有轻功, S所有内功) or has a script of its own
// ("skill/skill%04d").
bool isSpecialSkill(int art);

// The art's description as rich text (byte 27 and a palette number select a
// colour, '#' breaks the line), with the comprehension lines and the
// equipment effect when asked.  Null for an art outside the table.  The
// text lives in one buffer of 2000 bytes that the next call overwrites; a
// description that does not fit stops at a character or colour boundary.
// A talk number of the art outside the talk texts is script error 4104.
const char* describeSkill(int art, bool withComprehension, bool withEquipmentEffect);
